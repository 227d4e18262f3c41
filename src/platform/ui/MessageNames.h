/*
 * Declares, as compile-time Latin-1 constants, the text of every command the interface sends up
 * the responder chain and of every notification it posts or observes. Each constant is an inline
 * constexpr variable, so every translation unit that includes the header shares one definition and
 * no string is built at start-up. ResponderChain matches a command's text against the command
 * tables of responders and against its own set of text-field edit commands. The text of a
 * constant, not its C++ name, is therefore what must agree with the receiver.
 */
#pragma once

#include <QLatin1String>

// Every name the interface sends or calls by text, declared once.
//
// Commands: what the interface sends up the responder chain. A command is the text of
// the responder's method up to its colon ("share:" calls share(sender)); compare and send these
// constants, never a spelled-out literal, so that a typo fails to compile instead of failing a click.
namespace tavrel::Commands {

// Kept in alphabetical order of the text. Every command ends with a single colon, and a new
// constant must too, since the whole text is what is looked up in a responder's command table.
inline constexpr QLatin1String activateAllContacts{"activateAllContacts:"};
inline constexpr QLatin1String activateAllItems{"activateAllItems:"};
inline constexpr QLatin1String activateButton{"activateButton:"};
inline constexpr QLatin1String activateCollections{"activateCollections:"};
inline constexpr QLatin1String activateFavorites{"activateFavorites:"};
inline constexpr QLatin1String activateTrash{"activateTrash:"};
inline constexpr QLatin1String activateUserProfile{"activateUserProfile:"};
inline constexpr QLatin1String addShares{"addShares:"};
inline constexpr QLatin1String applyStarState{"applyStarState:"};
inline constexpr QLatin1String cancelAction{"cancelAction:"};
inline constexpr QLatin1String cancelTopSession{"cancelTopSession:"};
inline constexpr QLatin1String changeOwnership{"changeOwnership:"};
inline constexpr QLatin1String changePrivacySettings{"changePrivacySettings:"};
inline constexpr QLatin1String changeSortDescriptor{"changeSortDescriptor:"};
inline constexpr QLatin1String checkForUpdates{"checkForUpdates:"};
inline constexpr QLatin1String chooseApplication{"chooseApplication:"};
inline constexpr QLatin1String clearRecentDocuments{"clearRecentDocuments:"};
// Short, generic names like this one reach whichever responder in the chain first holds the name
// in its table, so the same text can land on different handlers depending on where the focus is.
inline constexpr QLatin1String close{"close:"};
// cut:, copy:, paste:, selectAll:, undo: and redo: are also answered by a QLineEdit, QTextEdit or
// QPlainTextEdit itself, ahead of that widget's own table. ResponderChain maps exactly these six
// constants, so changing their text changes text-field editing too.
inline constexpr QLatin1String copy{"copy:"};
inline constexpr QLatin1String copyLink{"copyLink:"};
inline constexpr QLatin1String createFavoritesAutomatically{"createFavoritesAutomatically:"};
inline constexpr QLatin1String cut{"cut:"};
inline constexpr QLatin1String deleteContact{"deleteContact:"};
inline constexpr QLatin1String deleteEntity{"deleteEntity:"};
inline constexpr QLatin1String deleteShareForContact{"deleteShareForContact:"};
inline constexpr QLatin1String download{"download:"};
inline constexpr QLatin1String editContact{"editContact:"};
inline constexpr QLatin1String editEntity{"editEntity:"};
inline constexpr QLatin1String emptyTrash{"emptyTrash:"};
inline constexpr QLatin1String exportTovCard{"exportTovCard:"};
inline constexpr QLatin1String fakeSelector{"fakeSelector:"};
inline constexpr QLatin1String fastUpdate{"fastUpdate:"};
inline constexpr QLatin1String feedback{"feedback:"};
inline constexpr QLatin1String getLinkToShare{"getLinkToShare:"};
inline constexpr QLatin1String goBack{"goBack:"};
inline constexpr QLatin1String goFind{"goFind:"};
inline constexpr QLatin1String hide{"hide:"};
inline constexpr QLatin1String jumpToStart{"jumpToStart:"};
inline constexpr QLatin1String newCollection{"newCollection:"};
inline constexpr QLatin1String newContact{"newContact:"};
inline constexpr QLatin1String newDocument{"newDocument:"};
inline constexpr QLatin1String newDrawing{"newDrawing:"};
inline constexpr QLatin1String newFakeAction{"newFakeAction:"};
inline constexpr QLatin1String newGroup{"newGroup:"};
inline constexpr QLatin1String newPresentation{"newPresentation:"};
inline constexpr QLatin1String newSpreadsheet{"newSpreadsheet:"};
inline constexpr QLatin1String open{"open:"};
inline constexpr QLatin1String openFile{"openFile:"};
inline constexpr QLatin1String openGoogleDocs{"openGoogleDocs:"};
inline constexpr QLatin1String openInBrowser{"openInBrowser:"};
inline constexpr QLatin1String openRecent{"openRecent:"};
inline constexpr QLatin1String openRecentModified{"openRecentModified:"};
inline constexpr QLatin1String openWith{"openWith:"};
inline constexpr QLatin1String organize{"organize:"};
// For a text field, paste: is enabled only when the field is writable and the clipboard holds
// non-empty text.
inline constexpr QLatin1String paste{"paste:"};
inline constexpr QLatin1String printEntity{"printEntity:"};
inline constexpr QLatin1String processActionError{"processActionError:"};
inline constexpr QLatin1String redo{"redo:"};
inline constexpr QLatin1String refreshList{"refreshList:"};
inline constexpr QLatin1String remove{"remove:"};
inline constexpr QLatin1String removePermission{"removePermission:"};
inline constexpr QLatin1String rename{"rename:"};
inline constexpr QLatin1String renameAfterEdit{"renameAfterEdit:"};
inline constexpr QLatin1String restore{"restore:"};
inline constexpr QLatin1String rewindPhotos{"rewindPhotos:"};
inline constexpr QLatin1String selectAll{"selectAll:"};
// Names that differ only by a suffix, such as share:, shareOne: and shareWith:, are distinct
// commands, and a responder answers only the exact text found in its table.
inline constexpr QLatin1String share{"share:"};
inline constexpr QLatin1String shareFiles{"shareFiles:"};
inline constexpr QLatin1String shareNonTracked{"shareNonTracked:"};
inline constexpr QLatin1String shareOne{"shareOne:"};
inline constexpr QLatin1String shareOneWith{"shareOneWith:"};
inline constexpr QLatin1String shareWith{"shareWith:"};
inline constexpr QLatin1String showAbout{"showAbout:"};
inline constexpr QLatin1String showAllContacts{"showAllContacts:"};
inline constexpr QLatin1String showContact{"showContact:"};
inline constexpr QLatin1String showDetails{"showDetails:"};
inline constexpr QLatin1String showItemContacts{"showItemContacts:"};
inline constexpr QLatin1String showMainWindow{"showMainWindow:"};
inline constexpr QLatin1String showMyInfo{"showMyInfo:"};
inline constexpr QLatin1String showPreferences{"showPreferences:"};
inline constexpr QLatin1String showPreview{"showPreview:"};
inline constexpr QLatin1String showProfile{"showProfile:"};
inline constexpr QLatin1String showSharedFiles{"showSharedFiles:"};
inline constexpr QLatin1String showSharingContacts{"showSharingContacts:"};
inline constexpr QLatin1String showSharingSettings{"showSharingSettings:"};
inline constexpr QLatin1String terminate{"terminate:"};
inline constexpr QLatin1String toggleFavoriteState{"toggleFavoriteState:"};
inline constexpr QLatin1String toggleFilesInsideFolders{"toggleFilesInsideFolders:"};
inline constexpr QLatin1String toggleGenericPermission{"toggleGenericPermission:"};
inline constexpr QLatin1String toggleMainWindow{"toggleMainWindow:"};
inline constexpr QLatin1String togglePermission{"togglePermission:"};
inline constexpr QLatin1String toggleSession{"toggleSession:"};
inline constexpr QLatin1String toggleStarState{"toggleStarState:"};
inline constexpr QLatin1String toggleStarStateOne{"toggleStarStateOne:"};
inline constexpr QLatin1String toggleViewedState{"toggleViewedState:"};
// On a text field, undo: and redo: are enabled only when the field is writable and its document
// has a step to undo or redo.
inline constexpr QLatin1String undo{"undo:"};
inline constexpr QLatin1String unshare{"unshare:"};
inline constexpr QLatin1String unwindPhotos{"unwindPhotos:"};
inline constexpr QLatin1String update{"update:"};
inline constexpr QLatin1String uploadFilesOrFolder{"uploadFilesOrFolder:"};
} // namespace tavrel::Commands

// The interface's own notifications, posted and observed by name in the default notification centre.
namespace tavrel::Notifications {

// Unlike commands, these names carry no colon. The text is what poster and observer match, so it
// must stay exactly as written, prefix included, for the two to meet.
inline constexpr QLatin1String blockStatusbar{"TQBlockStatusbarNotification"};
// This name and showEmailProfile begin with a k, while the others begin with TQ. Only the text
// matters to observers, so code should refer to the C++ constant rather than spell the text out.
inline constexpr QLatin1String deleteItemRequest{"kTQDeleteItemRequestNotification"};
inline constexpr QLatin1String dragAreaClean{"TQDragAreaCleanNotification"};
inline constexpr QLatin1String dragAreaHighlight{"TQDragAreaHighlightNotification"};
// dragDidBegin, dragDidCancel and dragDidEnd are three distinct names, and observing one does not
// deliver the others.
inline constexpr QLatin1String dragDidBegin{"TQDragDidBeginNotification"};
inline constexpr QLatin1String dragDidCancel{"TQDragDidCancelNotification"};
inline constexpr QLatin1String dragDidEnd{"TQDragDidEndNotification"};
inline constexpr QLatin1String fileInFoldersVisibility{"TQFileInFoldersVisibilityNotification"};
inline constexpr QLatin1String newDocumentCreated{"TQNewDocumentCreatedNotification"};
inline constexpr QLatin1String parentWindowDidChange{"TQParentWindowDidChange"};
inline constexpr QLatin1String refreshIfInstalled{"TQRefreshIfInstalledNotification"};
inline constexpr QLatin1String showEmailProfile{"kTQShowEmailProfileNotification"};
inline constexpr QLatin1String sidebarJumpToStart{"TQSidebarJumpToStartNotification"};
inline constexpr QLatin1String sidebarModeDidChange{"TQSidebarModeDidChangeNotification"};
inline constexpr QLatin1String sidebarModeDidReactivate{"TQSidebarModeDidReactivateNotification"};
// Paired by name with blockStatusbar. The text spells UnBlock with a capital B, and observers must
// match that spelling.
inline constexpr QLatin1String unblockStatusbar{"TQUnBlockStatusbarNotification"};
inline constexpr QLatin1String uninstallFlyer{"TQUninstallFlyerNotification"};
// windowDidBecomeKey, windowDidBecomeVisible, windowDidResignKey and parentWindowDidChange have no
// Notification suffix in their text, unlike the other names here.
inline constexpr QLatin1String windowDidBecomeKey{"TQWindowDidBecomeKey"};
inline constexpr QLatin1String windowDidBecomeVisible{"TQWindowDidBecomeVisible"};
inline constexpr QLatin1String windowDidResignKey{"TQWindowDidResignKey"};

} // namespace tavrel::Notifications
