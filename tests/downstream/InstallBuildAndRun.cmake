# Installs the build into a fresh prefix and moves the prefix elsewhere, as an unpacked or relocated install would be;
# checks the installed headers, libraries and sonames, then configures, builds and runs the downstream project against
# the moved prefix alone, and runs the installed brellis-run from there.
#
# cmake -DBUILD_DIR=... -DPROJECT_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=... -DLIBDIR=...
#       -DLIBEXECDIR=... [-DLINKER_FLAGS=...] -P this file
cmake_minimum_required(VERSION 3.16)
foreach(variable BUILD_DIR PROJECT_DIR WORK_DIR GENERATOR CXX_COMPILER LIBDIR LIBEXECDIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "${variable} is not given")
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/RunStep.cmake)

set(prefix ${WORK_DIR}/moved-prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run_step("installing into ${WORK_DIR}/prefix" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix)
file(RENAME ${WORK_DIR}/prefix ${prefix})

# Every header is under the project's own folder, none in a generic top-level one that other packages could share.
file(GLOB includeEntries RELATIVE ${prefix}/include ${prefix}/include/*)

if(NOT includeEntries STREQUAL "brellis" OR NOT EXISTS ${prefix}/include/brellis/Api/KestovaApi.h)
    message(FATAL_ERROR "the installed include folder holds ${includeEntries}; expected brellis/ alone, with Api/KestovaApi.h")
endif()

# The library files are exactly these three, each named after its soname; anything else is a symbolic link to one.
set(expectedLibraries libBrellis.so.03.00 libKestovaMonitoring.so.03.01 libKestovaSDK.so.03.00)
find_program(READELF readelf REQUIRED)
file(GLOB installedFiles RELATIVE ${prefix}/${LIBDIR} ${prefix}/${LIBDIR}/*.so*)
set(libraries "")

foreach(file ${installedFiles})
    set(path ${prefix}/${LIBDIR}/${file})

    if(IS_SYMLINK ${path})
        file(READ_SYMLINK ${path} target)

        if(NOT target IN_LIST expectedLibraries)
            message(FATAL_ERROR "${file} links to ${target}, which is none of ${expectedLibraries}")
        endif()

        continue()
    endif()

    list(APPEND libraries ${file})
    execute_process(COMMAND ${READELF} -d ${path} OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)

    if(NOT result EQUAL 0 OR NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[([^]]*)\\]")
        message(FATAL_ERROR "${file} has no soname:\n${dynamic}")
    endif()

    if(NOT CMAKE_MATCH_1 STREQUAL file)
        message(FATAL_ERROR "${file} has the soname ${CMAKE_MATCH_1}")
    endif()
endforeach()

list(SORT libraries)

# libhdf5 runs only in the tree-file program, installed beside the other programs' helpers; the monitoring library
# itself does not load it.
execute_process(COMMAND ${READELF} -d ${prefix}/${LIBDIR}/libKestovaMonitoring.so.03.01 OUTPUT_VARIABLE dynamic)

if(dynamic MATCHES "NEEDED[^\n]*hdf5" OR NOT EXISTS ${prefix}/${LIBEXECDIR}/brellis/kestova-tree-file)
    message(FATAL_ERROR "libKestovaMonitoring.so.03.01 needs libhdf5, or ${LIBEXECDIR}/brellis/kestova-tree-file is missing:\n${dynamic}")
endif()

if(NOT libraries STREQUAL expectedLibraries)
    message(FATAL_ERROR "installed libraries: ${libraries}; expected exactly: ${expectedLibraries}")
endif()

set(build ${WORK_DIR}/build)
run_step("configuring the downstream project" ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${build} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run_step("building the downstream project" ${CMAKE_COMMAND} --build ${build})

# A program loads the installed libraries of the moved prefix, not those of the build tree nor of the first prefix.
function(check_loads_installed_libraries program)
    execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE linkage)
    string(REGEX MATCHALL "lib[A-Za-z]+\\.so\\.[0-9.]+ => [^ \n]+" loaded "${linkage}")
    file(REAL_PATH ${prefix}/${LIBDIR} installedLibraryDir)
    set(loadedLibraries "")

    foreach(entry ${loaded})
        string(REGEX REPLACE " => .*" "" library "${entry}")
        string(REGEX REPLACE ".* => " "" path "${entry}")

        if(library IN_LIST expectedLibraries)
            if(NOT EXISTS ${path})
                message(FATAL_ERROR "${program} does not find ${library}:\n${linkage}")
            endif()

            file(REAL_PATH ${path} path)
            get_filename_component(directory ${path} DIRECTORY)

            if(NOT directory STREQUAL installedLibraryDir)
                message(FATAL_ERROR "${program} loads ${library} from ${directory}, not ${installedLibraryDir}")
            endif()

            list(APPEND loadedLibraries ${library})
        endif()
    endforeach()

    # The monitoring library is loaded only once the example library uses it, so it is checked only when it is there.
    foreach(library libBrellis.so.03.00 libKestovaSDK.so.03.00)
        if(NOT library IN_LIST loadedLibraries)
            message(FATAL_ERROR "${program} does not load ${library}:\n${linkage}")
        endif()
    endforeach()
endfunction()

check_loads_installed_libraries(${build}/downstream-access-lists)
check_loads_installed_libraries(${prefix}/bin/brellis-run)

execute_process(COMMAND ${build}/downstream-access-lists ${PROJECT_DIR}/run.xml
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)

if(NOT result EQUAL 0 OR NOT output STREQUAL "events processed: 1\n" OR NOT errors STREQUAL "")
    message(FATAL_ERROR "downstream-access-lists exited ${result}\nstdout:\n${output}\nstderr:\n${errors}")
endif()

# The installed program finds its libraries and its shipped default configuration beside it in the moved prefix.
set(runFolder ${WORK_DIR}/run)
file(MAKE_DIRECTORY ${runFolder})
execute_process(COMMAND ${prefix}/bin/brellis-run --events 1 WORKING_DIRECTORY ${runFolder}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)

# Its standard error holds the summary of the run alone.
if(NOT result EQUAL 0 OR NOT errors MATCHES "^brellis-run: 1 event processed in [^\n]*\n(brellis-run: wrote [^\n]*\n)+$"
   OR NOT EXISTS ${runFolder}/brellis-output/brellis-trees.h5)
    message(FATAL_ERROR "the installed brellis-run exited ${result}\nstdout:\n${output}\nstderr:\n${errors}")
endif()
