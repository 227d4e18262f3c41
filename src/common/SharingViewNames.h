#pragma once

namespace tavrel {

// The design names of the sharing views that lists of every room make through ViewClasses; the sharing
// room registers them at start-up.
struct SharingViewNames
{
    static inline const char* const kChangeOwnerClass = "TQChangeOwnerController";
    static inline const char* const kSharingSettingsClass = "TQSharingSettingsController";
    static inline const char* const kSharingContactsClass = "TQSharingContactsController";
    static inline const char* const kSharingContacts3Class = "TQSharingContactsController3";
    static inline const char* const kSharingDetailsClass = "TQSharingDetailsController";
};

} // namespace tavrel
