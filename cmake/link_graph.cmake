# korvite_write_link_graph(file): writes every target that the project
# defines, as the CMake files left it, one fact a line, "kind<TAB>target<TAB>value":
#   target     the folder whose CMakeLists.txt defines it
#   source     a source as the target lists it (relative to that folder)
#   link       an entry of LINK_LIBRARIES (what the target links)
#   interface  an entry of INTERFACE_LINK_LIBRARIES (what its users link too)
#   include    an entry of INCLUDE_DIRECTORIES or INTERFACE_INCLUDE_DIRECTORIES
#   headers    the folder of a library that has an include root
# Values are written raw, generator expressions included. Called once every
# target exists; the check of the direction (tests/layout) reads the file.
function(korvite_write_link_graph file)
    set(facts)
    set(dirs ${PROJECT_SOURCE_DIR})
    while(dirs)
        list(POP_FRONT dirs dir)
        get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
        list(APPEND dirs ${subdirs})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            string(APPEND facts "target\t${target}\t${dir}\n")
            foreach(kind_property IN ITEMS source:SOURCES link:LINK_LIBRARIES
                    interface:INTERFACE_LINK_LIBRARIES include:INCLUDE_DIRECTORIES
                    include:INTERFACE_INCLUDE_DIRECTORIES headers:KORVITE_HEADER_DIR)
                string(REPLACE ":" ";" kind_property ${kind_property})
                list(GET kind_property 0 kind)
                list(GET kind_property 1 property)
                get_property(values TARGET ${target} PROPERTY ${property})
                foreach(value IN LISTS values)
                    string(APPEND facts "${kind}\t${target}\t${value}\n")
                endforeach()
            endforeach()
        endforeach()
    endwhile()
    file(CONFIGURE OUTPUT ${file} CONTENT "${facts}" @ONLY)
endfunction()
