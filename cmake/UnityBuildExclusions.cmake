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

# Test fixtures define their own ids, builders and fakes under names other fixtures of the same
# target use too (`workspaceID`, `me`, `Store`, a `Gate` or `HeldCalls` of the suite's own), or
# declare a metatype for a type other sources use too (declared after another source of the batch
# used it, it is a second definition); these are compiled on their own. The rest share batches.
kavlo_keep_out_of_unity_batches(KavloDataTests
    tests/KavloData/Client/SupabaseLiveClientLinkTest.cpp
    tests/KavloData/Client/SupabaseLiveClientSessionTest.cpp
    tests/KavloData/Client/SupabaseLiveClientStorageTest.cpp
    tests/KavloData/DataCalls/ChatMessageReadsTest.cpp
    tests/KavloData/DataCalls/ChatMessageSendTest.cpp
    tests/KavloData/DataCalls/ChatReadStateTest.cpp
    tests/KavloData/DataCalls/ChatRequestShapesTest.cpp
    tests/KavloData/DataCalls/DataCallCancellationTest.cpp
    tests/KavloData/DataCalls/WorkspaceReadsTest.cpp
    tests/KavloData/LiveScaffold/ScaffoldMessagesTest.cpp
    tests/KavloData/Mock/MockRepositoryFacadesTest.cpp
    tests/KavloData/Mock/MockStoreAccessTest.cpp
    tests/KavloData/Mock/MockStoreConversationsTest.cpp
    tests/KavloData/Mock/MockStoreMessagesTest.cpp
    tests/KavloData/Mock/MockStoreNotificationsSearchTest.cpp
    tests/KavloData/Mock/MockStoreTasksTest.cpp
    tests/KavloData/Mock/MockStoreWorkspacesTest.cpp
    tests/KavloData/Mock/MockUploadServiceTest.cpp
    tests/KavloData/Realtime/SupabaseRealtimePayloadTest.cpp
    tests/KavloData/Realtime/SupabaseRealtimeTransportTest.cpp
    tests/KavloData/Repositories/SupabaseSearchRepositoryTest.cpp
    tests/KavloData/Repositories/SupabaseTaskRepositoryTest.cpp
    tests/KavloData/Services/KavloTelemetryFactoryTest.cpp
    tests/KavloData/Session/KeychainSupabaseSessionStoreTest.cpp
    tests/KavloData/Session/SupabaseConfirmationLinksTest.cpp
    tests/KavloData/Supabase/Support/SupabaseCurrentUserTest.cpp
    tests/KavloData/Wire/ConversationRecordsTest.cpp
    tests/KavloData/Wire/MessageRecordsTest.cpp
    tests/KavloData/Wire/SearchNotificationRecordsTest.cpp
    tests/KavloData/Wire/TaskRecordsTest.cpp
    tests/KavloData/Wire/WireTimestampTest.cpp
)
kavlo_keep_out_of_unity_batches(KavloFeaturesTests
    tests/KavloFeatures/Administration/View/ClipboardCopyTest.cpp
    tests/KavloFeatures/Administration/View/WorkspaceAdministrationPresenterTest.cpp
    tests/KavloFeatures/AppModel/ModelBootstrapTest.cpp
    tests/KavloFeatures/AppModel/ModelChatViewTest.cpp
    tests/KavloFeatures/AppModel/ModelNavigationTest.cpp
    tests/KavloFeatures/AppModel/ModelPartsWiringTest.cpp
    tests/KavloFeatures/AppModel/ModelRoutingTest.cpp
    tests/KavloFeatures/AppModel/ModelScaffoldStreamsTest.cpp
    tests/KavloFeatures/AppModel/ModelSessionTest.cpp
    tests/KavloFeatures/AppModel/ModelSnapshotPagesTest.cpp
    tests/KavloFeatures/AppModel/ModelTasksHostTest.cpp
    tests/KavloFeatures/AppModel/ModelWorkspaceLoadTest.cpp
    tests/KavloFeatures/Chat/Screen/ChatScreenTest.cpp
    tests/KavloFeatures/Chat/Screen/ChatThreadScrollControllerTest.cpp
    tests/KavloFeatures/Chat/Screen/ChatTimelineScrollControllerTest.cpp
    tests/KavloFeatures/Chat/View/ChatMessageRowListModelTest.cpp
    tests/KavloFeatures/Chat/View/ChatScreenStateTest.cpp
    tests/KavloFeatures/Dashboard/Model/DashboardTaskListsTest.cpp
    tests/KavloFeatures/Dashboard/Screen/DashboardScreenModelTest.cpp
    tests/KavloFeatures/Dashboard/Screen/DashboardScreenTest.cpp
    tests/KavloFeatures/Notifications/Model/NotificationPayloadTest.cpp
    tests/KavloFeatures/Notifications/Model/PushDeviceTokenSyncTest.cpp
    tests/KavloFeatures/Notifications/Model/PushNotificationRoutingTest.cpp
    tests/KavloFeatures/Search/Model/WorkspaceSearchTest.cpp
    tests/KavloFeatures/Search/View/SearchResultRowPresenterTest.cpp
    tests/KavloFeatures/Settings/Screen/SettingsScreenTest.cpp
    tests/KavloFeatures/Shell/Screen/MenuCommandRulesTest.cpp
    tests/KavloFeatures/Shell/Screen/ShellGatesTest.cpp
    tests/KavloFeatures/Shell/Screen/ShellModelTest.cpp
    tests/KavloFeatures/Shell/View/ToolbarPresenterTest.cpp
    tests/KavloFeatures/Tasks/Model/PreviewTasksAndAdministrationTest.cpp
    tests/KavloFeatures/Tasks/Model/ProjectCatalogTest.cpp
    tests/KavloFeatures/Tasks/Model/TaskAttachmentImportTest.cpp
    tests/KavloFeatures/Tasks/Model/TaskSaveTest.cpp
    tests/KavloFeatures/Tasks/Model/TaskSelectionTest.cpp
    tests/KavloFeatures/Tasks/Screen/TasksCalendarLayoutTest.cpp
    tests/KavloFeatures/Tasks/Screen/TasksListLayoutTest.cpp
    tests/KavloFeatures/Tasks/View/ProjectRowsPresenterTest.cpp
    tests/KavloFeatures/Tasks/View/TaskCalendarModelTest.cpp
    tests/KavloFeatures/Tasks/View/TaskLayoutRowModelTest.cpp
    tests/KavloFeatures/Tasks/View/TasksScreenPresenterTest.cpp
)

# Targets still compiled one source at a time: their sources repeat file-local helper and constant
# names too often for batches; they get the precompiled headers only.
kavlo_compile_one_source_at_a_time(
    KavloAppShell KavloChatScreen KavloDashboard KavloModelTypes KavloSettingsScreen KavloSheets KavloShell
    KavloTasksScreen KavloDataBenchmarks)
# The test support library keeps one object per source: a test executable links only the objects it
# uses, and the keychain fake (which needs KavloData) must not come along into KavloCore's tests.
kavlo_compile_one_source_at_a_time(KavloTestSupport)
