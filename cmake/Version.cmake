# The product version as the programs show and send it: major, minor and patch
# with two digits, tweak ("4.1.13.131" -> "4.01.13.131"). Written into
# generated/qiroversion.h for the code and kept in QIRO_VERSION_TEXT for CPack.
function(qiro_two_digits out value)
    if(value LESS 10)
        set(value "0${value}")
    endif()
    set(${out} ${value} PARENT_SCOPE)
endfunction()

qiro_two_digits(_qiro_minor ${PROJECT_VERSION_MINOR})
qiro_two_digits(_qiro_patch ${PROJECT_VERSION_PATCH})
set(QIRO_VERSION_TEXT "${PROJECT_VERSION_MAJOR}.${_qiro_minor}.${_qiro_patch}")
if(NOT "${PROJECT_VERSION_TWEAK}" STREQUAL "")
    string(APPEND QIRO_VERSION_TEXT ".${PROJECT_VERSION_TWEAK}")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/qiroversion.h.in ${CMAKE_BINARY_DIR}/generated/qiroversion.h @ONLY)
target_include_directories(project_options INTERFACE ${CMAKE_BINARY_DIR}/generated)
