; Per-user installer for Sanvir on Windows.
;
; Installs sanvir.exe under %LOCALAPPDATA%\Programs\Sanvir without administrator rights,
; adds a Start-menu shortcut and registers the uninstaller in the user's Apps list
; (HKCU). The uninstaller removes exactly what was installed; the web profile in
; %LOCALAPPDATA%\com.sanvir.desktop is the user's data and stays.
;
; Built by scripts/package:
;   makensis -DIDENTITY=<build>/packaging/identity.nsh -DAPP_EXE=<path>\sanvir.exe
;            -DAPP_ICON=<icons>/icon.ico -DOUTFILE=<dist>/sanvir-desktop-1.0.1-setup.exe
;            packaging/windows/installer.nsi
; Paths must be absolute: makensis works in this file's folder.

; A 64-bit installer for a 64-bit program: Windows refuses it where the program could
; not run either.
Unicode true
Target amd64-unicode

!macro RequireDefine NAME
  !ifndef ${NAME}
    !error "${NAME} is not defined: see the head of this file for the makensis command"
  !endif
!macroend
!insertmacro RequireDefine IDENTITY
!insertmacro RequireDefine APP_EXE
!insertmacro RequireDefine APP_ICON
!insertmacro RequireDefine OUTFILE
!include "${IDENTITY}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT_ID}"
!define EXE_NAME "sanvir.exe"
!define UNINSTALLER_NAME "uninstall.exe"
!define SHORTCUT_NAME "${PRODUCT_NAME}.lnk"

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ManifestSupportedOS all
ManifestDPIAware true
ShowInstDetails nevershow
ShowUninstDetails nevershow
BrandingText "${PRODUCT_NAME} ${PRODUCT_VERSION}"

VIProductVersion "${PRODUCT_VERSION}.0"
VIFileVersion "${PRODUCT_VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "ProductVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=0 "CompanyName" "${PRODUCT_PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT_NAME} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${PRODUCT_VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PRODUCT_PUBLISHER}"

!define MUI_ICON "${APP_ICON}"
!define MUI_UNICON "${APP_ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE_NAME}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the fallback; otherwise the user's display language picks.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Arabic"

LangString AppRunning ${LANG_ENGLISH} "${PRODUCT_NAME} is running. Close its window, then choose Retry."
LangString AppRunning ${LANG_ARABIC} "${PRODUCT_NAME} يعمل الآن. أغلق نافذته ثم اختر إعادة المحاولة."

; A running exe cannot be replaced or deleted; finding that out half way would leave
; a broken install or an uninstall that forgot its files. Windows refuses to open a
; running program's file for writing, which is the test. Silent runs give up (status 2).
!macro DefineEnsureClosed PREFIX
Function ${PREFIX}EnsureClosed
  retry:
    IfFileExists "$INSTDIR\${EXE_NAME}" 0 closed
    ClearErrors
    FileOpen $0 "$INSTDIR\${EXE_NAME}" a
    IfErrors running
    FileClose $0
    Goto closed
  running:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(AppRunning)" /SD IDCANCEL IDRETRY retry
    Abort
  closed:
FunctionEnd
!macroend
!insertmacro DefineEnsureClosed ""
!insertmacro DefineEnsureClosed "un."

; Gives the shortcut LINK the Application User Model ID APP_ID (the property
; System.AppUserModel.ID, stored in the .lnk), the one sanvir.exe sets for its
; process: the taskbar then matches the running window to the shortcut, so a pin
; starts the program and its windows group under it. Through the shell's own
; objects: IShellLinkW, its IPersistFile and IPropertyStore.
!macro SetShortcutAppId LINK APP_ID
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $1 0
  StrCpy $2 0
  ; CLSID_ShellLink, CLSCTX_INPROC_SERVER, IID_IShellLinkW
  System::Call 'ole32::CoCreateInstance(g "{00021401-0000-0000-C000-000000000046}", p 0, i 1, g "{000214F9-0000-0000-C000-000000000046}", *p .r0) i .r4'
  ${If} $4 = 0
    ; IPersistFile::Load (slot 5), read and write
    System::Call '$0->0(g "{0000010B-0000-0000-C000-000000000046}", *p .r1) i .r4'
    ${If} $4 = 0
      System::Call '$1->5(w "${LINK}", i 2) i .r4'
    ${EndIf}
    ${If} $4 = 0
      System::Call '$0->0(g "{886D8EEB-8CF2-4446-8D02-CDBA1DBDCF99}", *p .r2) i .r4'
    ${EndIf}
    ${If} $4 = 0
      ; PKEY_AppUserModel_ID, and a PROPVARIANT of type VT_LPWSTR (31)
      System::Call '*(&g16 "{9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}", i 5) p .r3'
      System::Call '*(&i2 31, &i2 0, &i2 0, &i2 0, w "${APP_ID}", &i8 0) p .r5'
      ; IPropertyStore::SetValue (slot 6), Commit (7); IPersistFile::Save (6) to the same file
      System::Call '$2->6(p r3, p r5) i .r4'
      ${If} $4 = 0
        System::Call '$2->7() i .r4'
      ${EndIf}
      ${If} $4 = 0
        System::Call '$1->6(p 0, i 1) i .r4'
      ${EndIf}
      System::Free $3
      System::Free $5
    ${EndIf}
    ${If} $4 <> 0
      DetailPrint "The shortcut keeps no application id (error $4)"
    ${EndIf}
    ${If} $2 != 0
      System::Call '$2->2()'
    ${EndIf}
    ${If} $1 != 0
      System::Call '$1->2()'
    ${EndIf}
    System::Call '$0->2()'
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
!macroend

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Install"
  SetShellVarContext current
  Call EnsureClosed
  SetOutPath "$INSTDIR"
  SetOverwrite on
  AllowSkipFiles off
  File "/oname=${EXE_NAME}" "${APP_EXE}"
!ifdef LOADER_DLL
  ; Microsoft's loader beside the exe: the engine is then found as Microsoft documents.
  File "/oname=WebView2Loader.dll" "${LOADER_DLL}"
!endif
  WriteUninstaller "$INSTDIR\${UNINSTALLER_NAME}"

  ; The shortcut takes the exe's own icon (its icon group is the application icon).
  CreateShortCut "$SMPROGRAMS\${SHORTCUT_NAME}" "$INSTDIR\${EXE_NAME}" "" "$INSTDIR\${EXE_NAME}" 0 \
    SW_SHOWNORMAL "" "${PRODUCT_NAME}"
  !insertmacro SetShortcutAppId "$SMPROGRAMS\${SHORTCUT_NAME}" "${PRODUCT_ID}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${PRODUCT_VERSION}"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "VersionMajor" ${PRODUCT_VERSION_MAJOR}
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "VersionMinor" ${PRODUCT_VERSION_MINOR}
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT_PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${PRODUCT_HOMEPAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE_NAME},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER_NAME}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER_NAME}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Only the files this installer wrote are deleted, one by one, and the folder only
; if that leaves it empty: the user may have chosen a folder holding other things.
Section "Uninstall"
  SetShellVarContext current
  Call un.EnsureClosed
  Delete "$SMPROGRAMS\${SHORTCUT_NAME}"
  Delete "$INSTDIR\${EXE_NAME}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\${UNINSTALLER_NAME}"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
