# Builds the packed data tree:
#   cmake -DSOURCE=<data> -DOUTPUT=<folder> -DDPACK=<dpack> -P PackData.cmake
# The loose files at the top of SOURCE and of SOURCE/data1 are copied; every folder of
# SOURCE/data1 becomes an archive named after it (data1/image -> data1/image.dat), of the
# kind and with the options of the table below (folders not in it: "dornpkDx", compressed).
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE OUTPUT DPACK)
    if(NOT ${var})
        message(FATAL_ERROR "PackData.cmake needs -D${var}=...")
    endif()
endforeach()

# folder -> dpack options
set(options_image --kind dx --scramble)
set(options_sound --kind ex --no-compress)
set(options_plane --kind pack)
set(options_sprite --kind pack)
set(options_symbol --kind ex)
set(options_gui --kind dx --no-compress --scramble)
set(options_default --kind dx)

file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT}/data1)
file(GLOB top LIST_DIRECTORIES false ${SOURCE}/*)
foreach(f ${top})
    get_filename_component(name ${f} NAME)
    # The save file is the player's; the README and the build file are the developer's.
    if(NOT name MATCHES "^(arcbolt\\.sav.*|README\\.md|CMakeLists\\.txt)$")
        file(COPY ${f} DESTINATION ${OUTPUT})
    endif()
endforeach()
file(GLOB entries LIST_DIRECTORIES true ${SOURCE}/data1/*)
foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    if(NOT IS_DIRECTORY ${entry})
        file(COPY ${entry} DESTINATION ${OUTPUT}/data1)
        continue()
    endif()
    if(DEFINED options_${name})
        set(opts ${options_${name}})
    else()
        set(opts ${options_default})
    endif()
    execute_process(COMMAND ${DPACK} create ${opts} ${OUTPUT}/data1/${name}.dat ${entry}
                    RESULT_VARIABLE rc)
    # The older kinds keep names of at most 31 bytes: a longer one moves the folder to "dx".
    if(NOT rc EQUAL 0 AND NOT opts MATCHES "dx")
        list(TRANSFORM opts REPLACE "^(pack|ex)$" "dx")
        message(WARNING "${name}: packed as \"dornpkDx\" instead (see the message above)")
        execute_process(COMMAND ${DPACK} create ${opts} ${OUTPUT}/data1/${name}.dat ${entry}
                        RESULT_VARIABLE rc)
    endif()
    if(NOT rc EQUAL 0)
        file(REMOVE_RECURSE ${OUTPUT})
        message(FATAL_ERROR "dpack could not pack ${entry}")
    endif()
endforeach()
