; The installer for Windows, built by scripts/windows-dist, which defines
;   VERSION          the game's version ("0.1")
;   INSTALL_FILES    an include of its own making that installs the game's files, sorted
;   UNINSTALL_FILES  the one that removes them and their folders
;   SIZE_KB          the installed size, in KiB, for the installed-programs list
;   OUTFILE          where the installer goes
; Per user: it needs no administrator and writes only below the user's own folders and
; registry (HKCU). /S installs silently, /D=FOLDER picks another folder.

Unicode true
; A 64-bit installer: the game is 64-bit, and 64-bit Windows, or a 64-bit-only Wine, runs
; it without the 32-bit subsystem the default stub would need.
Target amd64-unicode
; One solid stream compresses the sounds best; LZMA's output depends only on its input.
SetCompressor /SOLID lzma
; The installed files get the time they are installed, so no build-machine time of the
; files goes into the installer.
SetDateSave off
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\marule"

Name "marule ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\marule"
; A folder chosen at an earlier install is offered again.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_FINISHPAGE_RUN "$INSTDIR\marule.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The first is the fallback; otherwise Windows' display language chooses.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

Section
  SetShellVarContext current
  !include "${INSTALL_FILES}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\marule.lnk" "$INSTDIR\marule.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "marule"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\marule.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The marule developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Removes what the installer put there and nothing else: files the player added keep
; their folder.
Section "Uninstall"
  SetShellVarContext current
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\marule.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
