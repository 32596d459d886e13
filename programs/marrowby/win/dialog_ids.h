#pragma once
// The ids of the dialog templates in marrowby.rc and of the shared resources
// the dialog shows.
namespace marrowby::dialog {

inline constexpr int kAboutTemplate = 100;
inline constexpr int kAboutMenuString = 101;  // "关于 Marrowby(&A)..."
inline constexpr int kGeneratorTemplate = 102;
inline constexpr int kAppIcon = 128;

// Controls of template 102.
inline constexpr int kSoloButton = 1000;  // 1001 duo, 1002 squad
inline constexpr int kSquadButton = 1002;
inline constexpr int kName1Edit = 1003;
inline constexpr int kKillsEdit = 1004;
inline constexpr int kName2Edit = 1005;
inline constexpr int kName3Edit = 1006;  // labelled 游戏ID4
inline constexpr int kName4Edit = 1007;  // labelled 游戏ID3
inline constexpr int kName2Label = 1010;
inline constexpr int kName3Label = 1011;
inline constexpr int kName4Label = 1012;
inline constexpr int kBanner = 1013;
// Added beside the template at run time.
inline constexpr int kPreview = 1020;
inline constexpr int kPreviewNote = 1021;

// The system menu's About entry (its low four bits are the system's).
inline constexpr unsigned kAboutCommand = 0x0010;
// The context menu's preview switch.
inline constexpr unsigned kPreviewCommand = 0x0020;

}  // namespace marrowby::dialog
