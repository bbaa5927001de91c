# Sources kept out of the unity batches (see KAVLO_UNITY_BUILD in KavloTarget.cmake). Each defines
# a file-local helper (in an anonymous namespace or `static`) whose name another source of the same
# target also uses, so the two cannot share a translation unit. They are compiled on their own, as in
# a build without unity batches. A new source that clashes in a batch goes here, or gets a helper
# name of its own.

kavlo_keep_out_of_unity_batches(KavloCoreTests
    tests/KavloCore/Async/GuardedMutationTest.cpp
    tests/KavloCore/Async/TaskHandleTest.cpp
    tests/KavloCore/Async/TaskScopeTest.cpp
    tests/KavloCore/Domain/NotificationSearchTest.cpp
    tests/KavloCore/Domain/ProfileWorkspaceTest.cpp
    tests/KavloCore/Domain/TaskValuesTest.cpp
)
kavlo_keep_out_of_unity_batches(KavloData
    KavloData/LiveScaffold/LiveScaffoldWorkspaceStoreConversations.cpp
    KavloData/Supabase/Client/SupabaseLiveClient.cpp
    KavloData/Supabase/Client/SupabaseLiveClientMessages.cpp
    KavloData/Supabase/Client/SupabaseLiveClientReadState.cpp
    KavloData/Supabase/Client/SupabaseLiveClientTasks.cpp
    KavloData/Supabase/Client/SupabaseLiveClientWorkspaceAdministration.cpp
    KavloData/Supabase/Conversations/RealtimeMessageRowReader.cpp
)
kavlo_keep_out_of_unity_batches(KavloDataBenchmarks
    benchmarks/KavloData/MockStoreBenchmark.cpp
)
kavlo_keep_out_of_unity_batches(KavloFeatures
    KavloFeatures/AppModel/KavloAppModelSession.cpp
)

# Targets still compiled one source at a time: their sources (test fixtures above all) repeat
# file-local helper and constant names too often for batches; they get the precompiled headers only.
kavlo_compile_one_source_at_a_time(
    KavloAppShell KavloAppTests KavloChatScreen KavloDashboard KavloDataTests KavloFeaturesTests
    KavloModelTypes KavloSettingsScreen KavloSheets KavloShell KavloTasksScreen KavloDataBenchmarks)
# The test support library keeps one object per source: a test executable links only the objects it
# uses, and the keychain fake (which needs KavloData) must not come along into KavloCore's tests.
kavlo_compile_one_source_at_a_time(KavloTestSupport)
