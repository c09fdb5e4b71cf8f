// Texts the user sees that more than one part of the program shows, or
// that tests look for: a change here is a change everywhere. Keys are
// written as this desktop writes them ("Ctrl+S", "Super+Shift+2").
#pragma once

namespace kv {

// A toast after an image went to the clipboard (the overlay, a pin).
inline constexpr const char* kCopiedToClipboardMessage = "Copied to clipboard";

// The Save Folder submenu's item that opens the folder in the file browser.
inline constexpr const char* kOpenSaveFolderTitle = "Open Save Folder";

// A capture that gave no image: the display refused it or went away, or
// its pixels are in a format the capture cannot read.
inline constexpr const char* kCaptureFailedMessage =
    "Couldn't capture the screen. The display refused or lost the capture, or uses a screen format Kestrovin "
    "can't read.";

// When the platform says up front that the screen cannot be read: the
// alert, its buttons (the first asks the display again), and the menu item
// that asks again.
inline constexpr const char* kScreenAccessAlertMessage = "Kestrovin can't capture the screen";
inline constexpr const char* kScreenAccessAlertInformative =
    "The display refused to let Kestrovin copy the screen, or the connection to it was lost, or it uses a screen "
    "format Kestrovin can't read. Quit and reopen Kestrovin once the display lets it copy the screen.";
inline constexpr const char* kScreenAccessAskButton = "Ask Again";
inline constexpr const char* kScreenAccessLaterButton = "Later";
inline constexpr const char* kScreenAccessMenuTitle = "Ask Again for Screen Access\u2026";

// Done in a scrolling capture: the capture is pinned, and copied unless the
// clipboard refused it.
inline constexpr const char* kScrollCopiedMessage = "Scrolling capture copied. Ctrl+S on the pin saves it";
inline constexpr const char* kScrollNotCopiedMessage =
    "Couldn't copy the scrolling capture. Ctrl+S on the pin saves it";

}  // namespace kv
