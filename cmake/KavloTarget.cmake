# Shared compile settings for every Kavlo target.

add_library(kavlo_options INTERFACE)
target_compile_options(kavlo_options INTERFACE -Wall -Wextra -Wpedantic)
if(KAVLO_WERROR)
    target_compile_options(kavlo_options INTERFACE -Werror)
endif()
target_compile_definitions(kavlo_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_FOREACH)
target_include_directories(kavlo_options INTERFACE ${PROJECT_SOURCE_DIR})
if(KAVLO_SANITIZE)
    target_compile_options(kavlo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(kavlo_options INTERFACE -fsanitize=address,undefined)
endif()

# kavlo_collect_sources(<out-var> <dir>): every .cpp/.h under a module folder. Modules are laid out
# one type per header/source pair, so listing by folder keeps CMake out of every change.
function(kavlo_collect_sources out dir)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
        ${dir}/*.cpp ${dir}/*.h)
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# kavlo_qml_bytecode_only(<qml-module-target>): compiles the module's QML to byte code, without Qt
# 6.4's QML-to-C++ compiler. That compiler drops reads whose value a binding does not use, and the
# design system's bindings read the theme (`KavloTheme.isDark;`) only so that they follow its
# changes: compiled to C++ they would keep the first look. Once the modules' types resolve (their
# qmldir names their dependencies) it would compile those bindings.
function(kavlo_qml_bytecode_only target)
    set_target_properties(${target} PROPERTIES QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
endfunction()
