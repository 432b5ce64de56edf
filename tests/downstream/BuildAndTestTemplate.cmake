# Installs the build into a fresh temporary prefix, then configures and builds the template project of
# docs/first-algorithm.md against it and runs the template's own test, which runs the installed brellis-run with the
# template's library (--load) and run configuration.
#
# cmake -DBUILD_DIR=... -DTEMPLATE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=... [-DLINKER_FLAGS=...] -P this file
cmake_minimum_required(VERSION 3.16)
foreach(variable BUILD_DIR TEMPLATE_DIR WORK_DIR GENERATOR CXX_COMPILER)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not given")
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/RunStep.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
string(RANDOM LENGTH 8 suffix)
set(prefix ${WORK_DIR}/prefix-${suffix})
set(build ${WORK_DIR}/build)
run_step("installing into ${prefix}" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run_step("configuring the template project" ${CMAKE_COMMAND} -S ${TEMPLATE_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    "-DCMAKE_MODULE_LINKER_FLAGS=${LINKER_FLAGS}")
run_step("building the template project" ${CMAKE_COMMAND} --build ${build})
run_step("running the template project's test" ${CMAKE_CTEST_COMMAND} --test-dir ${build} --output-on-failure -V)

# The test ran the brellis-run of that prefix.
if(NOT stepOutput MATCHES "${prefix}/bin/brellis-run" OR NOT stepOutput MATCHES "100% tests passed, 0 tests failed out of 1")
    message(FATAL_ERROR "the template's test did not run the installed brellis-run:\n${stepOutput}")
endif()
