; The Windows installer: the programs and their licences into Program Files,
; a Start-menu shortcut to the dialog, a desktop shortcut when chosen, the
; entry in the system's list of installed programs, and an uninstaller that
; removes all of it. Made by packaging/windows/make_installer.sh, which
; defines:
;   VERSION  the version, three numbers (0.1.0)
;   STAGE    the folder whose files are installed (the portable zip's)
;   FILES    an include with the macros InstallFiles and RemoveFiles, one
;            line per file of STAGE, so the uninstaller removes exactly what
;            was installed and never a file it did not put there
;   ICON     the programs' icon (.ico)
;   OUTFILE  where the installer is written
; Silent: `setup.exe /S` installs (add /DESKTOP for the desktop shortcut,
; /D=FOLDER last for another folder), `uninstall.exe /S` uninstalls.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh
!include "${FILES}"

!define PRODUCT "Marrowby"
!define PUBLISHER "The Marrowby authors"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Marrowby"
!define SHORTCUT "Marrowby.lnk"

!if /FileExists "${STAGE}\marrowby.exe"
!else
  !error "${STAGE} holds no marrowby.exe: the shortcuts would point at nothing"
!endif

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; A reinstall or an upgrade goes where the installed one is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\marrowby.exe"
!define MUI_FINISHPAGE_NOREBOOTSUPPORT

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one shown when the user's is neither.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) ${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"

LangString SectionPrograms ${LANG_ENGLISH} "Marrowby (programs and licences)"
LangString SectionPrograms ${LANG_SIMPCHINESE} "Marrowby（程序与许可证）"
LangString SectionDesktop ${LANG_ENGLISH} "Desktop shortcut"
LangString SectionDesktop ${LANG_SIMPCHINESE} "桌面快捷方式"
LangString OldUninstallFailed ${LANG_ENGLISH} \
  "The installed version in $0 could not be removed (exit status $1)."
LangString OldUninstallFailed ${LANG_SIMPCHINESE} \
  "无法移除 $0 中已安装的版本（退出状态 $1）。"

; An upgrade (or a reinstall) first runs the installed version's own
; uninstaller, in place and waited for: it removes exactly the files that
; version put there, so a file the new version no longer has is not left
; behind, and no shortcut of the old one survives.
Function RemoveInstalledVersion
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == ""
  ${OrIfNot} ${FileExists} "$0\uninstall.exe"
    Return
  ${EndIf}
  ClearErrors
  ExecWait '"$0\uninstall.exe" /S _?=$0' $1
  ${If} ${Errors}
  ${OrIf} $1 != 0
    MessageBox MB_OK|MB_ICONSTOP "$(OldUninstallFailed)" /SD IDOK
    Abort
  ${EndIf}
  ; Run in place (_?=), the uninstaller cannot delete itself or its folder.
  Delete "$0\uninstall.exe"
  RMDir "$0"
FunctionEnd

Section "$(SectionPrograms)" SectionPrograms
  SectionIn RO
  Call RemoveInstalledVersion
  !insertmacro InstallFiles
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut starts the dialog in the installation folder.
  CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\marrowby.exe" "" "$INSTDIR\marrowby.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\marrowby.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as the list of installed programs reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "$(SectionDesktop)" SectionDesktopShortcut
  SetOutPath "$INSTDIR"
  CreateShortcut "$DESKTOP\${SHORTCUT}" "$INSTDIR\marrowby.exe" "" "$INSTDIR\marrowby.exe" 0
SectionEnd

Function .onInit
  SetShellVarContext all
  ; The desktop shortcut is ticked by `/DESKTOP` on the command line (for
  ; /S), and on an upgrade when the installed version has one.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/DESKTOP" $1
  ${IfNot} ${Errors}
  ${OrIf} ${FileExists} "$DESKTOP\${SHORTCUT}"
    !insertmacro SelectSection ${SectionDesktopShortcut}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Uninstall"
  !insertmacro RemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: a file the user put there stays, and so does its folder.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${SHORTCUT}"
  Delete "$DESKTOP\${SHORTCUT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
