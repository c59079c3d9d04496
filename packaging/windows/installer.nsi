; The Windows installer, built by scripts/build-windows.sh with Debian's makensis:
;   makensis -DVERSION=0.1.0 -DSTAGING=<folder with the exe, README.txt and LICENSE.txt>
;     -DOUTFILE=<setup.exe> -DICON=<the program's .ico> [-DHOMEPAGE=<url>] installer.nsi
; Installs for the current user (below the user's own Programs folder) or, with /AllUsers or
; the choice on its first page, for everyone (below Program Files); /S installs silently. The
; uninstaller removes what was installed and leaves only the traffic logs (comlog.bin) the user
; saved in the program's folder, which it names.
; A 64-bit installer for a 64-bit program: it needs no 32-bit Windows layer (nor Wine's).
Target amd64-unicode
SetCompressor /SOLID lzma

!define PRODUCT "FM77AV Keyboard"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\FM77AV Keyboard"
!define SETTINGS_KEY "Software\FM77AV Keyboard"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PRODUCT}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallDir"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The program is run from the Finish page as from its shortcut: quiet, in the user's profile.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run FM77AV Keyboard"
!define MUI_FINISHPAGE_RUN_FUNCTION RunFromFinishPage
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show Read me"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "LegalCopyright" "Copyright (C) FM77AV Keyboard developers"

Function .onInit
  SetRegView 64
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function RunFromFinishPage
  SetOutPath "$PROFILE"
  Exec '"$INSTDIR\fm77av-keyboard.exe" -q'
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  File "${STAGING}/fm77av-keyboard.exe"
  File "${STAGING}/README.txt"
  File "${STAGING}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; One shortcut: the program is a console program, so it opens the panel with its console
  ; beside it. Quiet (-q: no heartbeat dots), and started in the user's profile, where the Open
  ; dialog begins (the shell expands the variable for each user of an all-users install). The
  ; Read me and the uninstaller are reached from Windows' list of apps.
  StrCpy $OUTDIR "%USERPROFILE%"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\fm77av-keyboard.exe" "-q" \
    "$INSTDIR\fm77av-keyboard.exe" 0
  SetOutPath "$INSTDIR"

  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallMode" "$MultiUser.InstallMode"
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "FM77AV Keyboard developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\fm77av-keyboard.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
    '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  !ifdef HOMEPAGE
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  !else
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "$INSTDIR\README.txt"
  !endif
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\README.txt"
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\fm77av-keyboard.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  ; What earlier versions made: a folder with three shortcuts.
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Read Me.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Uninstall ${PRODUCT}.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "${SETTINGS_KEY}"
  ; The traffic log is the user's: it stays, and so does the folder that holds it.
  ${If} ${FileExists} "$INSTDIR\comlog.bin"
    DetailPrint "Kept the saved traffic log $INSTDIR\comlog.bin"
    MessageBox MB_OK|MB_ICONINFORMATION \
      "The traffic log you saved was kept: $INSTDIR\comlog.bin" /SD IDOK
  ${EndIf}
  RMDir "$INSTDIR"
SectionEnd
