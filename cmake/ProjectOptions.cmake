# Warnings and Qt defines, set once; every target of ours links project_options.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE -Wall -Wextra -Wnon-virtual-dtor)
target_compile_definitions(project_options INTERFACE
    QT_DEPRECATED_WARNINGS
    QT_NO_FOREACH
    QT_MESSAGELOGCONTEXT)

# Sources of one logic library: every .cpp/.h of the given folders (relative to
# the calling CMakeLists), so a new class needs no edit of the build files.
function(qiro_glob_sources out)
    set(files)
    foreach(dir IN LISTS ARGN)
        get_filename_component(path ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(GLOB found CONFIGURE_DEPENDS ${path}/*.cpp ${path}/*.h)
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# add_unit_test(<name> SOURCES <files...> LIBS <targets...>)
# One Qt Test executable, registered with CTest, run headless.
function(add_unit_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} Qt5::Test project_options)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT 120
        ENVIRONMENT "QIRO_LOOPBACK_ONLY=1;QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QIRO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;QIRO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# Every tst_<unit>.cpp of the calling folder becomes one test linking LIBS.
function(add_unit_tests_in_folder)
    cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(src IN LISTS tests)
        get_filename_component(name ${src} NAME_WE)
        add_unit_test(${name} SOURCES ${src} LIBS ${T_LIBS})
    endforeach()
endfunction()
