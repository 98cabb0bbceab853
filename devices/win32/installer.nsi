; The cheque12 installer, made by makensis (Debian's nsis) from devices/win32/package.sh:
; the program and its screensaver in Program Files, the screensaver also where Windows'
; screensaver settings look for one, a Start menu entry, and an uninstaller that Windows'
; list of apps knows. makensis is given VERSION, BUILD (the folder of cheque12.exe and
; cheque12.scr), SOURCE (README.md, LICENSE) and OUTFILE.
Target amd64-unicode ; a 64-bit installer, for the 64-bit program: Windows shows it its real folders

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\cheque12"

Name "cheque12 ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\cheque12"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
LicenseData "${SOURCE}/LICENSE"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${BUILD}/cheque12.exe"
  File "${BUILD}/cheque12.scr"
  File "${SOURCE}/README.md"
  File /oname=LICENSE.txt "${SOURCE}/LICENSE"
  SetOutPath "$SYSDIR"
  File "${BUILD}/cheque12.scr"
  CreateShortcut "$SMPROGRAMS\cheque12.lnk" "$INSTDIR\cheque12.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "cheque12"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\cheque12.exe"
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
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
