/*
 * Opens an HDF5 file read-only and copies its contents into standard containers, so that a test
 * can compare them with plain equality. A path joins a tree and a column, as in
 * "ClusterTree/nClusters", and the entry count is an attribute of the tree itself. The readers
 * open and close their own HDF5 handles on each call and share just the file id, which stays open
 * as long as the object lives.
 */
#pragma once

#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brellis_test
{

/// Reads what a saved tree file holds, through the HDF5 C API; every failed read fails the test. Header only, as only
/// the test programs (not the common test library) are built against HDF5.
class TreeFileReader
{
public:
    explicit TreeFileReader(const std::string &fileName) : m_fileId(H5Fopen(fileName.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT))
    {
        EXPECT_GE(m_fileId, 0) << fileName;
    }

    ~TreeFileReader()
    {
        // HDF5 marks a failed open with a negative id, which must not be passed to the close call.
        if (m_fileId >= 0)
            H5Fclose(m_fileId);
    }

    std::vector<std::string> GetTopLevelNames() const
    {
        std::vector<std::string> names;
        H5G_info_t groupInfo;

        if (H5Gget_info(m_fileId, &groupInfo) < 0)
            return names;

        for (hsize_t index = 0; index < groupInfo.nlinks; ++index)
        {
            // Room for 255 characters and the terminating null; HDF5 cuts a longer name to fit.
            // Names come in increasing order, not in order of creation.
            char name[256] = {0};
            H5Lget_name_by_idx(m_fileId, ".", H5_INDEX_NAME, H5_ITER_INC, index, name, sizeof(name), H5P_DEFAULT);
            names.push_back(name);
        }

        return names;
    }

    std::uint64_t GetNEntries(const std::string &treeName) const
    {
        std::uint64_t nEntries(0);
        const hid_t attributeId(H5Aopen_by_name(m_fileId, treeName.c_str(), "entries", H5P_DEFAULT, H5P_DEFAULT));
        EXPECT_GE(attributeId, 0);
        EXPECT_GE(H5Aread(attributeId, H5T_NATIVE_UINT64, &nEntries), 0);
        H5Aclose(attributeId);
        return nEntries;
    }

    // The memory type must describe T exactly, such as H5T_NATIVE_FLOAT for float, because HDF5
    // writes elements of that size straight into the vector. It converts from the type stored in
    // the file where the two differ.
    template <typename T>
    std::vector<T> ReadScalars(const std::string &path, const hid_t memoryType) const
    {
        const hid_t datasetId(H5Dopen2(m_fileId, path.c_str(), H5P_DEFAULT));
        EXPECT_GE(datasetId, 0) << path;
        std::vector<T> values(GetLength(datasetId));

        if (!values.empty())
        {
            EXPECT_GE(H5Dread(datasetId, memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0) << path;
        }

        H5Dclose(datasetId);
        return values;
    }

    // Reads a column whose entries each have their own length; baseType describes one element of
    // T, and the variable-length type is built around it.
    template <typename T>
    std::vector<std::vector<T>> ReadVectors(const std::string &path, const hid_t baseType) const
    {
        const hid_t datasetId(H5Dopen2(m_fileId, path.c_str(), H5P_DEFAULT));
        EXPECT_GE(datasetId, 0) << path;
        const hid_t memoryType(H5Tvlen_create(baseType));
        std::vector<hvl_t> buffer(GetLength(datasetId));
        std::vector<std::vector<T>> values;

        if (!buffer.empty())
        {
            // HDF5 allocates the memory behind each entry during this read and leaves a length and
            // a pointer in the buffer.
            EXPECT_GE(H5Dread(datasetId, memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, buffer.data()), 0) << path;

            for (const hvl_t &entry : buffer)
                values.emplace_back(static_cast<const T *>(entry.p), static_cast<const T *>(entry.p) + entry.len);

            const hid_t spaceId(H5Dget_space(datasetId));
            // Frees those allocations, with the dataspace telling how many entries to visit. It
            // must come after the copy into values, whose source it releases.
            H5Dvlen_reclaim(memoryType, spaceId, H5P_DEFAULT, buffer.data());
            H5Sclose(spaceId);
        }

        H5Tclose(memoryType);
        H5Dclose(datasetId);
        return values;
    }

    /// Whether the dataset is stored in chunks and may grow without limit.
    bool IsChunkedAndExtendible(const std::string &path) const
    {
        const hid_t datasetId(H5Dopen2(m_fileId, path.c_str(), H5P_DEFAULT));
        const hid_t creationProperties(H5Dget_create_plist(datasetId));
        const hid_t spaceId(H5Dget_space(datasetId));
        hsize_t dims[1] = {0}, maxDims[1] = {0};
        H5Sget_simple_extent_dims(spaceId, dims, maxDims);
        const bool result((H5Pget_layout(creationProperties) == H5D_CHUNKED) && (maxDims[0] == H5S_UNLIMITED));
        H5Sclose(spaceId);
        H5Pclose(creationProperties);
        H5Dclose(datasetId);
        return result;
    }

private:
    // The number of entries of a dataset, which must be one-dimensional as dims has room for one
    // extent.
    static std::size_t GetLength(const hid_t datasetId)
    {
        const hid_t spaceId(H5Dget_space(datasetId));
        hsize_t dims[1] = {0};
        EXPECT_EQ(1, H5Sget_simple_extent_ndims(spaceId));
        H5Sget_simple_extent_dims(spaceId, dims, nullptr);
        H5Sclose(spaceId);
        return static_cast<std::size_t>(dims[0]);
    }

    hid_t m_fileId;
};

} // namespace brellis_test
