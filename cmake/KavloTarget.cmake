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

# Linking. The test executables and the program are several hundred megabytes with the sanitizers,
# and GNU ld links each on one thread; LLVM's linker (package lld, installed by scripts/setup.sh)
# links them in a fraction of the CPU time. A machine without it links with the default linker.
option(KAVLO_USE_LLD "Link with LLVM's linker when it is installed" ON)
if(KAVLO_USE_LLD)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=lld)
    check_cxx_source_compiles("int main() { return 0; }" KAVLO_LLD_WORKS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()
if(KAVLO_USE_LLD AND KAVLO_LLD_WORKS)
    add_link_options(-fuse-ld=lld)
    # An optimised program lays out the functions that run at start-up next to each other, and the
    # compiled QML documents start-up loads likewise (see KavloApp/CMakeLists.txt); the linker moves
    # code and data a section at a time, so each function and each variable gets a section of its
    # own. Debug builds keep the compiler's default.
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-ffunction-sections> $<$<NOT:$<CONFIG:Debug>>:-fdata-sections>)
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

# Build cost. A cold build of the test configuration used to spend most of its time parsing the same
# Qt, QCoro and nlohmann/json headers once per source file and compiling (and, with the sanitizers,
# instrumenting) the same inline functions and templates once per source file. Two switches cut both:
# unity builds (CMake compiles a batch of a target's sources as one translation unit) and a
# precompiled header per target. Both are on by default; turn them off to check that every source
# includes what it uses (a build without them is the include-hygiene check), or to get the shortest
# rebuild after touching one file.
option(KAVLO_UNITY_BUILD "Compile each target's sources in batches (CMake unity builds)" ON)
option(KAVLO_PRECOMPILED_HEADERS "Precompile the common Qt, QCoro, JSON and standard headers per target" ON)
if(KAVLO_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    # Large enough that a batch shares most of its headers and instantiations, small enough that a
    # 2-core machine still has several batches per target to run in parallel and that editing one
    # file recompiles a handful, not a whole library.
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
    # g++ warns when a type with linkage has a member whose type is in an anonymous namespace and
    # the type is defined in an included file, because in a header that is an ODR hazard. A unity
    # batch includes the sources themselves, so every source-local helper type held by a class or
    # by a coroutine frame defined in that source would trip it; the warning stays on in a build
    # with KAVLO_UNITY_BUILD=OFF, where it can only be about real headers.
    target_compile_options(kavlo_options INTERFACE -Wno-subobject-linkage)
endif()

# kavlo_precompile_headers(<target> [NETWORK] [QUICK] [TEST] [JSON]): the headers nearly every
# source of the target includes, precompiled once for the target. Only headers of libraries the
# target links are listed.
function(kavlo_precompile_headers target)
    if(NOT KAVLO_PRECOMPILED_HEADERS)
        return()
    endif()
    cmake_parse_arguments(ARG "NETWORK;QUICK;TEST;JSON;QCORO" "" "" ${ARGN})
    set(headers
        <algorithm> <chrono> <exception> <functional> <memory> <optional> <utility> <vector>
        <QByteArray> <QHash> <QList> <QObject> <QPointer> <QSet> <QString> <QStringList> <QUrl>
        <QUuid> <QVariant> <QVariantMap>)
    if(ARG_QCORO)
        list(APPEND headers <QCoro/QCoroTask>)
    endif()
    if(ARG_JSON)
        list(APPEND headers <nlohmann/json.hpp>)
    endif()
    if(ARG_NETWORK)
        list(APPEND headers <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>)
    endif()
    if(ARG_QUICK)
        list(APPEND headers <QColor> <QQmlEngine> <QQuickItem> <QQuickWindow> <QtQml/qqmlregistration.h>)
    endif()
    if(ARG_TEST)
        list(APPEND headers <QSignalSpy> <QTest>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# kavlo_keep_out_of_unity_batches(<target> <source>...): compiles the sources (paths from the
# repository root) on their own instead of in one of the target's unity batches. Targets this
# configuration does not build (tests, benchmarks) are passed over.
function(kavlo_keep_out_of_unity_batches target)
    if(NOT TARGET ${target})
        return()
    endif()
    list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/)
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# kavlo_batch_only_generated_qml(<target>...): for QML module targets whose own C++ sources cannot
# share a batch. Their sources are compiled one at a time, while the byte code qmlcachegen writes
# for each QML file still goes into batches: every such file includes Qt's private QML header, whose
# parsing costs most of its compile time, and names its data in a namespace of its own, so any
# number of them can share a translation unit. Targets this configuration does not build are passed
# over.
function(kavlo_batch_only_generated_qml)
    foreach(target IN LISTS ARGN)
        if(NOT TARGET ${target})
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(own_sources)
        foreach(source IN LISTS sources)
            if(source MATCHES "\\.cpp$" AND NOT source MATCHES "/\\.rcc/qmlcache/")
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir})
                list(APPEND own_sources ${source})
            endif()
        endforeach()
        if(own_sources)
            set_source_files_properties(${own_sources} TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()

# kavlo_compile_one_source_at_a_time(<target>...): keeps the targets out of unity batches; targets
# this configuration does not build are passed over.
function(kavlo_compile_one_source_at_a_time)
    foreach(target IN LISTS ARGN)
        if(TARGET ${target})
            set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
        endif()
    endforeach()
endfunction()

# kavlo_mark_test_code(<target>): the tests' own code and the doubles the benchmarks share with them
# (tests/support, which a build without the tests compiles too). An optimised build is there to run
# the program's code optimised. The tests' own code (fixtures, fakes, QTest's comparisons, coroutines)
# is about half of what such a build compiles, and at -O1 rather than -O2 it compiles in about
# two-thirds of the time and still runs fast enough to leave the time to the code under test. The
# program's own optimisation below leaves it out for the same reason.
function(kavlo_mark_test_code target)
    set_target_properties(${target} PROPERTIES KAVLO_TEST_CODE ON)
    target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
endfunction()

# KAVLO_PROGRAM_OPTIMISATION: compiler options for the program's own code alone (its libraries, the
# program, the benchmarks and the tools the build runs), never for code marked as the tests'. The
# test build compiles the program at -O1 under the sanitizers (scripts/configure-test-build.sh), so
# its one build both checks the program's memory and behaviour and runs it optimised, the way a fault
# that only optimised code shows (undefined behaviour the optimiser exploits, a miscompiled coroutine)
# is met; the tests' own code stays at -O0, where it compiles in two-thirds of the time.
set(KAVLO_PROGRAM_OPTIMISATION "" CACHE STRING "Compiler options for the program's own code only, e.g. -O1")
if(KAVLO_PROGRAM_OPTIMISATION)
    separate_arguments(kavlo_program_optimisation UNIX_COMMAND "${KAVLO_PROGRAM_OPTIMISATION}")
    target_compile_options(kavlo_options INTERFACE
        "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:KAVLO_TEST_CODE>>>:${kavlo_program_optimisation}>")
endif()
