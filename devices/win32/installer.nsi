; The cheque12 installer, made by makensis (Debian's nsis) from devices/win32/package.sh:
; the program, its screensaver and the checking tool in Program Files, the screensaver
; also where Windows' screensaver settings look for one, a Start menu entry, and an
; uninstaller that Windows' list of apps knows, with the program's publisher and icon.
; Its last page offers to run cheque12. makensis is given VERSION, BUILD (the folder of
; cheque12.ico), STAGE (the files as the zip holds them) and OUTFILE.
Target amd64-unicode ; a 64-bit installer, for the 64-bit program: Windows shows it its real folders
!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\cheque12"
!define PUBLISHER "T.V. Quade, H. Wrade"

Name "cheque12 ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\cheque12"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

; The installer's own Details in Explorer.
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "cheque12"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "cheque12 ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright 2026 the cheque12 developers; GNU GPL version 2 or later"

!define MUI_ICON "${BUILD}/cheque12.ico"
!define MUI_UNICON "${BUILD}/cheque12.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\cheque12.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Run cheque12"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README-Windows.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the README"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!define FILES "cheque12.exe cheque12.scr cheque12-check.exe README-Windows.txt LICENSE.txt"

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${STAGE}/cheque12.exe"
  File "${STAGE}/cheque12.scr"
  File "${STAGE}/cheque12-check.exe"
  File "${STAGE}/README-Windows.txt"
  File "${STAGE}/LICENSE.txt"
  SetOutPath "$SYSDIR"
  File "${STAGE}/cheque12.scr"
  CreateShortcut "$SMPROGRAMS\cheque12.lnk" "$INSTDIR\cheque12.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "cheque12"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\cheque12.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section Uninstall
  SetShellVarContext all
  Delete "$SMPROGRAMS\cheque12.lnk"
  Delete "$SYSDIR\cheque12.scr"
  Delete "$INSTDIR\cheque12.exe"
  Delete "$INSTDIR\cheque12.scr"
  Delete "$INSTDIR\cheque12-check.exe"
  Delete "$INSTDIR\README-Windows.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
