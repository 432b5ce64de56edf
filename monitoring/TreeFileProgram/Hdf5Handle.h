#pragma once

#include "TreeVariable.h"

#include <hdf5.h>

#include <functional>
#include <string>

namespace kestova
{

/// Called as work on a file makes progress, so that the caller's time limit starts again.
using Heartbeat = std::function<void()>;

/// An HDF5 identifier closed, with the function of its kind, when it goes out of scope.
class Hdf5Handle
{
public:
    Hdf5Handle(const hid_t id, herr_t (*const pClose)(hid_t)) : m_id(id), m_pClose(pClose) {}
    Hdf5Handle(const Hdf5Handle &) = delete;
    Hdf5Handle &operator=(const Hdf5Handle &) = delete;
    ~Hdf5Handle() { this->Close(); }

    hid_t Get() const { return m_id; }
    bool IsValid() const { return m_id >= 0; }

    /// Closes the identifier held and holds this one.
    void Reset(const hid_t id)
    {
        this->Close();
        m_id = id;
    }

    /// Closes now; false when closing failed (for a file: when its data could not be written out).
    bool Close()
    {
        if (m_id < 0)
            return true;

        const herr_t result(m_pClose(m_id));
        m_id = -1;
        return result >= 0;
    }

private:
    hid_t m_id;
    herr_t (*m_pClose)(hid_t);
};

/// The type in this machine's memory of a value of the variable's base type (int32, float or double).
hid_t GetNativeType(const TreeVariable::Type type);

/// What failed and, where libhdf5's error stack says more, why, in one line; the stack is cleared.
std::string DescribeHdf5Failure(const std::string &what);

} // namespace kestova
