# moc reads every header a source includes, to learn the macros and metatypes Qt declares there.
# CMake hands AUTOMOC the compiler's own include folders as well, so moc also read the whole standard
# library behind each <memory> or <optional>: over three times its time otherwise, a tenth of a
# build's work. Nothing in those folders changes what moc writes (its code and its type descriptions
# come out byte for byte the same), so every target's moc runs through a wrapper that leaves them out.

# Qt's QML modules add object libraries of generated sources (resource data, compiled QML) that never
# hold a class for moc or a form for uic; each of their autogen steps only cost a CMake start, about
# thirty per build.

# Sets the wrapper as the moc of every target under the top folder that runs AUTOMOC, and turns
# AUTOMOC off for Qt's generated object libraries. Called once, after every folder has been read
# and every deferred Qt step has made its targets.
function(kavlo_configure_moc)
    set(patterns "")
    foreach(folder IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
        list(APPEND patterns "\"-I${folder}\"")
    endforeach()
    if(patterns)
        list(JOIN patterns "|" KAVLO_COMPILER_INCLUDE_PATTERNS)
        set(wrapper ${CMAKE_BINARY_DIR}/tools/moc-without-compiler-headers)
        file(GENERATE OUTPUT ${wrapper} CONTENT "#!/usr/bin/env bash
# Runs moc without the compiler's own include folders (see cmake/KavloMoc.cmake).
arguments=()
for argument in \"$@\"; do
    case \"$argument\" in
        ${KAVLO_COMPILER_INCLUDE_PATTERNS}) ;;
        *) arguments+=(\"$argument\") ;;
    esac
done
exec \"$<TARGET_FILE:Qt6::moc>\" \"\${arguments[@]}\"
"
            FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()

    set(folders ${CMAKE_SOURCE_DIR})
    while(folders)
        list(POP_FRONT folders folder)
        get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
        list(APPEND folders ${children})
        get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(automoc ${target} AUTOMOC)
            if(automoc AND target MATCHES "_(qmlcache|resources_[0-9]+)$")
                set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
            elseif(automoc AND patterns)
                set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
            endif()
        endforeach()
    endwhile()
endfunction()
