# Sources kept out of the unity batches (see KAVLO_UNITY_BUILD in KavloTarget.cmake). Each defines
# a file-local helper (in an anonymous namespace or `static`) whose name another source of the same
# target also uses, so the two cannot share a translation unit. They are compiled on their own, as in
# a build without unity batches. A new source that clashes in a batch goes here, or gets a helper
# name of its own. Test fixtures never need a line here: each keeps its helpers in a namespace of its
# own (see tests/support/KavloTest.h).

kavlo_keep_out_of_unity_batches(KavloData
    KavloData/LiveScaffold/LiveScaffoldWorkspaceStoreConversations.cpp
    KavloData/Supabase/Client/SupabaseLiveClient.cpp
    KavloData/Supabase/Chat/SupabaseMessageClient.cpp
    KavloData/Supabase/Chat/SupabaseChatClientReadState.cpp
    KavloData/Supabase/Tasks/SupabaseTaskClient.cpp
    KavloData/Supabase/Workspaces/SupabaseWorkspaceClientAdministration.cpp
    KavloData/Supabase/Chat/RealtimeMessageRowReader.cpp
)
kavlo_keep_out_of_unity_batches(KavloDataBenchmarks
    benchmarks/KavloData/MockStoreBenchmark.cpp
)
kavlo_keep_out_of_unity_batches(KavloFeatures
    KavloFeatures/AppModel/KavloAppModelSession.cpp
)

# Targets whose own sources are still compiled one at a time: they repeat file-local helper and
# constant names too often for batches, and get the precompiled headers only. The QML modules among
# them still batch the byte code generated from their QML files.
kavlo_batch_only_generated_qml(
    KavloAppShell KavloChatScreen KavloDashboard KavloModelTypes KavloSettingsScreen KavloSheets KavloShell
    KavloTasksScreen)
kavlo_compile_one_source_at_a_time(KavloDataBenchmarks)
# The test support library keeps one object per source: a test executable links only the objects it
# uses, and the keychain fake (which needs KavloData) must not come along into KavloCore's tests.
kavlo_compile_one_source_at_a_time(KavloTestSupport)
