# korvite_include_root(target [prefix]): the target's own include root in the
# build tree, <build>/include/<target>, holding a symbolic link to each header
# of the folder that defines the target (not of its subfolders), reached as
# "<prefix>/<name>.h", or as "<name>.h" without a prefix. It is exported
# PUBLIC, so a target sees its own headers and those of the libraries it links
# and no others: an include of a library above it does not compile. The
# target's KORVITE_HEADER_DIR names the folder, for the check of the direction
# in tests/layout.
function(korvite_include_root target)
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    set(dir ${root})
    if(ARGC GREATER 1)
        set(dir ${root}/${ARGV1})
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    # Made afresh at each configure, so a header moved away leaves no link.
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${dir})
    foreach(header IN LISTS headers)
        get_filename_component(name ${header} NAME)
        file(CREATE_LINK ${header} ${dir}/${name} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
    set_property(TARGET ${target} PROPERTY KORVITE_HEADER_DIR ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
