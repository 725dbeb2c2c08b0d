; The Windows installer of marule: per user, no administrator rights asked for. It puts
; the game folder under the user's own programs folder, a Start-menu entry, and an
; uninstaller with its entry in the installed-programs list; /S installs or removes
; silently. makensis is given VERSION, GAME (the staged game folder) and OUT.
Unicode true
; 64-bit Windows only, as the game is; also the stub that runs under a 64-bit-only Wine.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\marule"

Name "marule ${VERSION}"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\marule"
ShowInstDetails nevershow

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${GAME}\*.*"
  WriteUninstaller "$INSTDIR\Uninstall marule.exe"
  CreateShortcut "$SMPROGRAMS\marule.lnk" "$INSTDIR\marule.exe"
  WriteRegStr HKCU "${KEY}" "DisplayName" "marule"
  WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${KEY}" "Publisher" "The marule developers"
  WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\marule.exe"
  WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\Uninstall marule.exe"'
  WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall marule.exe" /S'
  WriteRegDWORD HKCU "${KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\marule.lnk"
  DeleteRegKey HKCU "${KEY}"
  ; Only what the installer put there, so nothing of the user's is taken along.
  !include "${FILES}"
  Delete "$INSTDIR\Uninstall marule.exe"
  RMDir "$INSTDIR"
SectionEnd
