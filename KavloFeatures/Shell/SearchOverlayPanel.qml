import QtQuick
import Kavlo.DesignSystem
import Kavlo.Sheets

// The search overlay's panel: the query field over the results, both following the overlay model.
// The overlay layer loads it the first time search opens.
KavloSearchPanel {
    id: searchPanel

    required property var overlayModel

    query: overlayModel.searchQuery
    resultCount: overlayModel.searchResultCount
    onQueryChanged: if (query !== overlayModel.searchQuery) overlayModel.searchQuery = query
    onDismiss: overlayModel.dismissSearch()
    SearchResultsList {
        results: searchPanel.overlayModel.searchResults
        onResultActivated: row => searchPanel.overlayModel.openSearchResult(row)
    }
}
