# Options of the files whose wide-vector code runs only after a run-time check finds the
# instructions. The 64-bit compiler cannot align its stack for 32- and 64-byte spills, so their
# moves are made unaligned there.
set(ZFX_AVX2_OPTIONS -mavx2)
set(ZFX_AVX512_OPTIONS -mavx512f -mavx512bw)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  list(APPEND ZFX_AVX2_OPTIONS -Wa,-muse-unaligned-vector-move)
  list(APPEND ZFX_AVX512_OPTIONS -Wa,-muse-unaligned-vector-move)
endif()

# zfx_library(NAME [DEPS ...]): one static library per subsystem folder, from every source in it.
function(zfx_library name)
  cmake_parse_arguments(Z "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${ZFX_ROOT})
    target_link_libraries(${name} PUBLIC ${Z_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ZFX_ROOT})
    target_link_libraries(${name} INTERFACE ${Z_DEPS})
  endif()
endfunction()

# zfx_test(NAME SOURCES... [LIBS ...] [RESOURCES rc...]): one GoogleTest program run under Wine by CTest.
function(zfx_test name)
  cmake_parse_arguments(Z "" "" "LIBS;RESOURCES" ${ARGN})
  add_executable(${name} ${Z_UNPARSED_ARGUMENTS} ${Z_RESOURCES})
  target_include_directories(${name} PRIVATE ${ZFX_ROOT})
  target_link_libraries(${name} PRIVATE zfx_testsupport ${Z_LIBS} gtest)
  # Parsing the test framework's and the system's headers is most of a test file's compile time.
  # Every test program has the same options, so they share one precompiled header.
  if(NOT TARGET zfx_test_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/test_pch.cpp CONTENT "")
    add_library(zfx_test_pch STATIC ${CMAKE_BINARY_DIR}/pch/test_pch.cpp)
    target_include_directories(zfx_test_pch PRIVATE ${ZFX_ROOT})
    target_link_libraries(zfx_test_pch PRIVATE gtest)
    target_precompile_headers(zfx_test_pch PRIVATE <gtest/gtest.h> <windows.h> <algorithm> <cmath> <cstdint>
                              <cstring> <memory> <string> <vector>)
  endif()
  target_precompile_headers(${name} REUSE_FROM zfx_test_pch)
  add_test(NAME ${name} COMMAND ${name})
  math(EXPR limit "600 * ${ZFX_TIMEOUT_SCALE}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${limit})
endfunction()

# zfx_resources(OUT_VAR SOURCES...): compiles readable resource sources (*.rsrc) into an object file
# holding a resource section; add ${OUT_VAR} to a DLL's or EXE's sources.
function(zfx_resources out)
  get_filename_component(stem ${out} NAME)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${stem}.res)
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${stem}.res.o)
  set(srcs)
  set(pictures)
  foreach(s ${ARGN})
    get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND srcs ${abs})
    # Bitmaps may come from .bmp files beside a source.
    get_filename_component(dir ${abs} DIRECTORY)
    file(GLOB bmps CONFIGURE_DEPENDS ${dir}/*.bmp)
    list(APPEND pictures ${bmps})
  endforeach()
  add_custom_command(OUTPUT ${obj}
    COMMAND ${Python3_EXECUTABLE} ${ZFX_ROOT}/tools/rsrc.py --out ${res} ${srcs}
    COMMAND ${CMAKE_RC_COMPILER} -J res -i ${res} -O coff -o ${obj}
    DEPENDS ${ZFX_ROOT}/tools/rsrc.py ${srcs} ${pictures}
    COMMENT "Compiling resources ${stem}")
  set_source_files_properties(${obj} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${out} ${obj} PARENT_SCOPE)
endfunction()

# zfx_test_folder(NAME [LIBS ...]): one test program from every *.cpp of the calling tests/ folder,
# with the folder's *.rsrc test resources and the engine's resources linked in.
function(zfx_test_folder name)
  cmake_parse_arguments(Z "" "" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  file(GLOB rsrc CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.rsrc)
  get_property(engine GLOBAL PROPERTY ZFX_ENGINE_RSRC)
  set(res)
  if(rsrc OR engine)
    zfx_resources(res ${engine} ${rsrc})
  endif()
  zfx_test(${name} ${srcs} LIBS ${Z_LIBS} RESOURCES ${res})
endfunction()

# zfx_wine_target_path(TARGET DEFINE OTHER): compiles TARGET with DEFINE="Z:<full path of OTHER's
# file>", the path by which a program under Wine reaches a file of the build, and builds OTHER
# first.
function(zfx_wine_target_path target define other)
  target_compile_definitions(${target} PRIVATE "${define}=\"Z:$<TARGET_FILE:${other}>\"")
  add_dependencies(${target} ${other})
endfunction()

# zfx_engine_registry_test(TEST...): tests that write the registry values naming the engine
# library (the key the loader plug-in reads) take one lock, so that they never run at once.
function(zfx_engine_registry_test)
  set_tests_properties(${ARGN} PROPERTIES RESOURCE_LOCK zfx_engine_registry)
endfunction()

# zfx_desktop_test(TEST...): tests that show windows (dialogs, message boxes) or move the mouse
# take one lock: a window coming up in one program takes the focus from another's drag or click.
function(zfx_desktop_test)
  set_property(TEST ${ARGN} APPEND PROPERTY RESOURCE_LOCK zfx_desktop_input)
endfunction()

# zfx_targets_below(OUT_VAR DIR): every target made in DIR and the folders under it.
function(zfx_targets_below out dir)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    zfx_targets_below(more ${sub})
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zfx_undecorate_def_files(): x86-64 has no stdcall name decoration, so on that target every
# module-definition file of every target is replaced by a copy in which an export given as
# "NAME = NAME@12" reads "NAME". The 32-bit build uses the files as they stand.
function(zfx_undecorate_def_files)
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    return()
  endif()
  zfx_targets_below(targets ${CMAKE_SOURCE_DIR})
  foreach(target ${targets})
    get_target_property(kind ${target} TYPE)
    if(kind STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(srcs ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(changed FALSE)
    set(result)
    foreach(s ${srcs})
      if(s MATCHES "\\.def$")
        get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${dir})
        file(READ ${abs} text)
        set(name "[A-Za-z_][A-Za-z0-9_]*")
        string(REGEX MATCHALL "${name}[ \t]*=[ \t]*${name}@[0-9]+" decorated "${text}")
        foreach(d ${decorated})
          string(REGEX MATCH "^(${name})[ \t]*=[ \t]*(${name})@" unused "${d}")
          if(CMAKE_MATCH_1 STREQUAL CMAKE_MATCH_2)
            set(plain "${CMAKE_MATCH_1}")
          else()
            set(plain "${CMAKE_MATCH_1} = ${CMAKE_MATCH_2}")
          endif()
          string(REPLACE "${d}" "${plain}" text "${text}")
        endforeach()
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
        set(copy ${CMAKE_BINARY_DIR}/undecorated/${rel})
        file(CONFIGURE OUTPUT ${copy} CONTENT "${text}")
        set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${abs})
        list(APPEND result ${copy})
        set(changed TRUE)
      else()
        list(APPEND result ${s})
      endif()
    endforeach()
    if(changed)
      set_property(TARGET ${target} PROPERTY SOURCES ${result})
    endif()
  endforeach()
endfunction()

# zfx_beside_max_libraries(TARGET): copies the stand-in 3D program's libraries (sdk/max/) beside
# TARGET's file after every build, since a program finds the DLLs it imports in its own folder.
function(zfx_beside_max_libraries target)
  foreach(lib max_maxutil max_geom max_mesh max_bmm max_core)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${lib}> $<TARGET_FILE_DIR:${target}>)
  endforeach()
endfunction()

# zfx_precompile_product_headers(): every C++ target of the product with a few sources or more gets
# the system and standard headers precompiled: parsing them is most of a source's compile time.
# Sources with options of their own (the wide-vector files) cannot use a header precompiled
# without them and parse it as usual. Test programs have their own (zfx_test).
function(zfx_precompile_product_headers)
  zfx_targets_below(targets ${CMAKE_SOURCE_DIR})
  foreach(target ${targets})
    get_target_property(kind ${target} TYPE)
    if(NOT kind MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    if(dir MATCHES "^${CMAKE_SOURCE_DIR}/(tests|bench)(/|$)")
      continue()
    endif()
    get_target_property(srcs ${target} SOURCES)
    set(cxx 0)
    foreach(s ${srcs})
      if(s MATCHES "\\.cpp$")
        math(EXPR cxx "${cxx} + 1")
        get_source_file_property(own ${s} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
        if(own)
          set_source_files_properties(${s} TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endif()
    endforeach()
    if(cxx GREATER_EQUAL 3)
      # The product's targets all have the same options, so they share one precompiled header:
      # each one of its own took a build folder 4 GB and several processor-minutes.
      if(NOT TARGET zfx_product_pch)
        file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/product_pch.cpp CONTENT "")
        add_library(zfx_product_pch STATIC ${CMAKE_BINARY_DIR}/pch/product_pch.cpp)
        target_precompile_headers(zfx_product_pch PRIVATE <windows.h> <algorithm> <cmath> <cstdint>
                                  <cstring> <memory> <string> <vector>)
      endif()
      target_precompile_headers(${target} REUSE_FROM zfx_product_pch)
    endif()
  endforeach()
endfunction()
