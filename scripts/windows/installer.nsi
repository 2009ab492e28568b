; The Windows installer: installs the application folder into the program
; files folder, adds a Start-menu entry and an entry under installed
; programs, and an uninstaller that removes exactly what was installed.
; Built by make-installer.sh, which defines
; VERSION (four numbers), DISPLAY_VERSION, ICON, ESTIMATED_KIB, LICENSE (the
; folder's LIZENZEN.txt), OUTFILE and FILELISTS (the folder of
; install-files.nsh and uninstall-files.nsh).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "x64.nsh"
!include "LogicLib.nsh"

!define APP_NAME "KESTRAVA Dadoro- und Rozidizazeririz"
!define APP_EXE "kestrava_jugend.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kestrava-jugend"
!define PUBLISHER "KESTRAVA records"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
; With a certificate (SIGN names sign.sh): the uninstaller is signed before
; it goes into the installer, and the installer once it is written.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"' = 0
  !finalize '"${SIGN}" "%1"' = 0
!endif
InstallDir "$PROGRAMFILES64\KESTRAVA Jugend"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP_NAME} ${DISPLAY_VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1031 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1031 "FileDescription" "${APP_NAME} – Installation"
VIAddVersionKey /LANG=1031 "FileVersion" "${DISPLAY_VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${DISPLAY_VERSION}"
VIAddVersionKey /LANG=1031 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "Copyright (C) ${PUBLISHER}"
VIAddVersionKey /LANG=1031 "OriginalFilename" "kestrava-jugend-${DISPLAY_VERSION}-setup.exe"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The licences of the open-source parts that the folder holds (LIZENZEN.txt):
; a notice to read, no contract to accept.
!define MUI_PAGE_HEADER_TEXT "Lizenzen"
!define MUI_PAGE_HEADER_SUBTEXT "Die enthaltenen Open-Source-Bestandteile und ihre Lizenzen"
!define MUI_LICENSEPAGE_TEXT_TOP "Dieses Programm enthält Open-Source-Software. Die Lizenzen liegen nach der Installation auch im Programmordner (LIZENZEN.txt)."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Weiter mit „Weiter“."
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

; While the program runs, its files are locked: installing over it or
; removing it would fail half-way. The program holds a mutex of this name for
; as long as it runs (host/windows/Win32Host.cpp).
!macro RefuseWhileRunning
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\kestrava-jugend-laeuft") p .r0'
  ${If} $0 != 0
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_ICONSTOP "${APP_NAME} läuft noch. Bitte beenden Sie das Programm und versuchen Sie es dann erneut." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "Dieses Programm braucht ein 64-Bit-Windows."
    Abort
  ${EndIf}
  !insertmacro RefuseWhileRunning
  SetRegView 64
FunctionEnd

Function un.onInit
  !insertmacro RefuseWhileRunning
  SetRegView 64
FunctionEnd

Section "Install"
  SetOutPath "$INSTDIR"
  !include "${FILELISTS}\install-files.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}" "" "$INSTDIR\${APP_EXE}" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${DISPLAY_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${ESTIMATED_KIB}
SectionEnd

; Removes the installed files and folders one by one, never the folder with
; whatever else it holds, so that a folder chosen by mistake keeps its content.
; The user's data folder (catalog, books, reading positions) stays.
Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  !include "${FILELISTS}\uninstall-files.nsh"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
