; The per-user installer of Vildaro for Windows, built by scripts/test-windows.sh with Debian's
; makensis. It needs no administrator: the program goes into the user's own
; %LOCALAPPDATA%\Programs\Vildaro, where the database Vildaro.dat lives beside it and the program
; can write it. What the programs do themselves stays theirs: VildaroDb makes the database and its
; password setting and prints the recovery key, which a page shows; Setup makes the Start-menu
; group and the links; VildaroDb sets the logon start as the settings dialog does.
;
;   makensis -DVERSIONE=1.0.0 -DFILE=<the package's files> -DUSCITA=<installer.exe> Vildaro.nsi
;
; /S installs silently (the database is made, no page shown, no logon start unless /AVVIO is also
; given). The uninstaller keeps Vildaro.dat, its key file and its recovery copies unless the
; user ticks their removal.

Unicode true
; The 64-bit stub: the programs are 64-bit, and the 32-bit stub installs nothing under a
; 64-bit-only Wine while it exits with status 0.
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

!ifndef VERSIONE | FILE | USCITA
  !error "VERSIONE, FILE and USCITA must be defined (-DVERSIONE=... -DFILE=... -DUSCITA=...)"
!endif

; The installer and the uninstaller it writes are signed as makensis finishes each, when the
; signing script finds a certificate (it does nothing otherwise).
!ifdef FIRMA
  !finalize 'sh "${FIRMA}" "%1"'
  !uninstfinalize 'sh "${FIRMA}" "%1"'
!endif

!define CHIAVE_DISINSTALLA "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vildaro"
!define DISINSTALLATORE "Disinstalla.exe"
!define EDITORE "The Vildaro developers"

Name "Vildaro ${VERSIONE}"
OutFile "${USCITA}"
InstallDir "$LOCALAPPDATA\Programs\Vildaro"
InstallDirRegKey HKCU "${CHIAVE_DISINSTALLA}" "InstallLocation"
BrandingText "Vildaro ${VERSIONE}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSIONE}.0"
VIAddVersionKey /LANG=1040 "ProductName" "Vildaro"
VIAddVersionKey /LANG=1040 "CompanyName" "${EDITORE}"
VIAddVersionKey /LANG=1040 "FileDescription" "Installazione di Vildaro"
VIAddVersionKey /LANG=1040 "FileVersion" "${VERSIONE}"
VIAddVersionKey /LANG=1040 "ProductVersion" "${VERSIONE}"
VIAddVersionKey /LANG=1040 "LegalCopyright" "Copyright (c) 2026 ${EDITORE}, licenza MIT"

Var DatabaseNuovo     ; 1 when this run made Vildaro.dat
Var UscitaCreazione   ; what VildaroDb create printed: the recovery key and where the password went
Var AvvioAllAccesso   ; 1 when the user wants Vildaro started at logon
Var SpuntaAvvio
Var TestoChiave
Var RimuoviDati       ; uninstaller: 1 when the user ticked the database's removal
Var SpuntaDati

!define MUI_ICON "${FILE}\Vildaro.ico"
!define MUI_UNICON "${FILE}\Vildaro.ico"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Questa procedura installa Vildaro ${VERSIONE} nella cartella \
  personale dei programmi, senza bisogno di diritti di amministratore.$\r$\n$\r$\nIl database \
  degli appuntamenti, Vildaro.dat, sta accanto al programma: se c'è già, resta com'è.$\r$\n$\r$\n\
  Premere Avanti per continuare."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${FILE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
Page custom paginaAvvio paginaAvvioLascia
!insertmacro MUI_PAGE_INSTFILES
Page custom paginaChiave paginaChiaveLascia
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "&Avvia Vildaro"
!define MUI_FINISHPAGE_RUN_FUNCTION avviaVildaro
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\LEGGIMI.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "&Mostra LEGGIMI.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
UninstPage custom un.paginaDati un.paginaDatiLascia
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Italian"

; The text of $0, read by nsExec as ANSI, taken as the UTF-8 that VildaroDb writes to a pipe:
; the ANSI bytes are the bytes it wrote. Line ends become CR LF for the edit box.
Function daUtf8
  System::Call 'kernel32::MultiByteToWideChar(i 65001, i 0, m r0, i -1, w .r1, i ${NSIS_MAX_STRLEN}) i .r2'
  ${If} $2 == 0
    StrCpy $1 $0
  ${EndIf}
  StrCpy $0 ""
  StrCpy $3 0
  ${Do}
    StrCpy $4 $1 1 $3
    ${If} $4 == ""
      ${ExitDo}
    ${EndIf}
    ${If} $4 == "$\n"
      StrCpy $0 "$0$\r$\n"
    ${ElseIf} $4 != "$\r"
      StrCpy $0 "$0$4"
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
FunctionEnd

Function .onInit
  StrCpy $DatabaseNuovo 0
  StrCpy $AvvioAllAccesso 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AVVIO" $1
  ${IfNot} ${Errors}
    StrCpy $AvvioAllAccesso 1
  ${EndIf}
FunctionEnd

Function paginaAvvio
  !insertmacro MUI_HEADER_TEXT "Avvio all'accesso" "Vildaro può mostrare gli appuntamenti in \
    scadenza ogni volta che si accede a Windows."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "Vildaro è fatto per avviarsi all'accesso: mostra allora gli \
    appuntamenti che entrano nel loro preavviso. La scelta si può cambiare in ogni momento \
    dalle impostazioni del programma (il pulsante «C» del menu laterale)."
  Pop $0
  ${NSD_CreateCheckbox} 0 44u 100% 12u "&Esegui Vildaro all'accesso a Windows"
  Pop $SpuntaAvvio
  ${If} $AvvioAllAccesso == 1
    ${NSD_Check} $SpuntaAvvio
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function paginaAvvioLascia
  ${NSD_GetState} $SpuntaAvvio $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AvvioAllAccesso 1
  ${Else}
    StrCpy $AvvioAllAccesso 0
  ${EndIf}
FunctionEnd

Section "Vildaro" SezioneVildaro
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${FILE}\Vildaro.exe"
  File "${FILE}\VildaroDb.exe"
  File "${FILE}\Setup.exe"
  File "${FILE}\Vildaro.ico"
  File "${FILE}\LICENSE.txt"
  File "${FILE}\LEGGIMI.txt"
  File "${FILE}\SORGENTI.txt"
  SetOutPath "$INSTDIR\licenze"
  File /r "${FILE}\licenze\*.*"
  SetOutPath "$INSTDIR\sorgenti"
  File /r "${FILE}\sorgenti\*.*"
  ; The calendar's time zones, which VildaroDb.exe reads beside itself.
  SetOutPath "$INSTDIR\zoneinfo"
  File /r "${FILE}\zoneinfo\*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${DISINSTALLATORE}"

  ; The database: made only where there is none, so that a new version installed over an old one
  ; keeps every appointment. The output holds the recovery key: it goes to the page, never to the
  ; details list.
  ${If} ${FileExists} "$INSTDIR\Vildaro.dat"
    DetailPrint "Il database $INSTDIR\Vildaro.dat c'è già e resta com'è."
  ${Else}
    DetailPrint "Creazione del database $INSTDIR\Vildaro.dat…"
    nsExec::ExecToStack '"$INSTDIR\VildaroDb.exe" create "$INSTDIR"'
    Pop $5
    Pop $0
    Call daUtf8
    StrCpy $UscitaCreazione $0
    ${If} $5 == 0
      StrCpy $DatabaseNuovo 1
      DetailPrint "Database creato."
    ${Else}
      DetailPrint "Il database non è stato creato."
      MessageBox MB_OK|MB_ICONEXCLAMATION "Il database non è stato creato:$\r$\n$\r$\n\
        $UscitaCreazione$\r$\n$\r$\nIl programma è installato; il database si può creare \
        più tardi con «VildaroDb.exe create $\"$INSTDIR$\"» nel prompt dei comandi." /SD IDOK
    ${EndIf}
  ${EndIf}

  ; The Start-menu group and the links, as Setup makes them for the ZIP.
  DetailPrint "Collegamenti nel menu Start…"
  ExecWait '"$INSTDIR\Setup.exe"' $0
  ${If} $0 != 0
    DetailPrint "Setup non ha creato tutti i collegamenti (stato $0)."
  ${EndIf}

  ${If} $AvvioAllAccesso == 1
  ${AndIf} ${FileExists} "$INSTDIR\Vildaro.dat"
    DetailPrint "Avvio all'accesso…"
    nsExec::ExecToStack '"$INSTDIR\VildaroDb.exe" startup "$INSTDIR" on'
    Pop $5
    Pop $0
    ${If} $5 != 0
      Call daUtf8
      DetailPrint "L'avvio all'accesso non è stato impostato: $0"
    ${EndIf}
  ${EndIf}

  ; The uninstall entry of the user's own programs (no administrator needed).
  WriteRegStr HKCU "${CHIAVE_DISINSTALLA}" "DisplayName" "Vildaro"
  WriteRegStr HKCU "${CHIAVE_DISINSTALLA}" "DisplayVersion" "${VERSIONE}"
  WriteRegStr HKCU "${CHIAVE_DISINSTALLA}" "Publisher" "${EDITORE}"
  WriteRegStr HKCU "${CHIAVE_DISINSTALLA}" "DisplayIcon" "$INSTDIR\Vildaro.exe,0"
  WriteRegStr HKCU "${CHIAVE_DISINSTALLA}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${CHIAVE_DISINSTALLA}" "UninstallString" '"$INSTDIR\${DISINSTALLATORE}"'
  WriteRegStr HKCU "${CHIAVE_DISINSTALLA}" "QuietUninstallString" '"$INSTDIR\${DISINSTALLATORE}" /S'
  WriteRegDWORD HKCU "${CHIAVE_DISINSTALLA}" "NoModify" 1
  WriteRegDWORD HKCU "${CHIAVE_DISINSTALLA}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${CHIAVE_DISINSTALLA}" "EstimatedSize" "$0"
SectionEnd

; The recovery key, shown once where the user can select it and copy it, with a button that puts
; it on the clipboard. Skipped when the database was there already.
Function paginaChiave
  ${If} $DatabaseNuovo != 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Chiave di recupero" "Conservare questa chiave: senza di essa una \
    copia del database non si apre su un altro computer."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "Il database è stato creato. Ecco che cosa ha detto VildaroDb, \
    con la chiave di recupero del database: copiarla in un gestore di password o scriverla su \
    carta, e tenerla lontano dal computer."
  Pop $0
  nsDialogs::CreateControl EDIT ${DEFAULT_STYLES}|${WS_TABSTOP}|${WS_VSCROLL}|${ES_MULTILINE}|${ES_READONLY}|${ES_AUTOVSCROLL} \
    ${WS_EX_CLIENTEDGE} 0 28u 100% 84u $UscitaCreazione
  Pop $TestoChiave
  ${NSD_CreateButton} 0 118u 120u 14u "&Copia negli appunti"
  Pop $0
  ${NSD_OnClick} $0 copiaChiave
  nsDialogs::Show
FunctionEnd

Function paginaChiaveLascia
FunctionEnd

; The page's whole text onto the clipboard as Unicode text.
Function copiaChiave
  Pop $0
  StrLen $1 $UscitaCreazione
  IntOp $1 $1 + 1
  IntOp $1 $1 * 2
  System::Call 'user32::OpenClipboard(p $HWNDPARENT) i .r2'
  ${If} $2 == 0
    Return
  ${EndIf}
  System::Call 'user32::EmptyClipboard()'
  ; GMEM_MOVEABLE: the clipboard takes the block over.
  System::Call 'kernel32::GlobalAlloc(i 0x0002, p r1) p .r3'
  System::Call 'kernel32::GlobalLock(p r3) p .r4'
  StrCpy $5 $UscitaCreazione
  System::Call 'kernel32::lstrcpyW(p r4, w r5)'
  System::Call 'kernel32::GlobalUnlock(p r3)'
  ; CF_UNICODETEXT
  System::Call 'user32::SetClipboardData(i 13, p r3)'
  System::Call 'user32::CloseClipboard()'
FunctionEnd

Function avviaVildaro
  ; A new database has no appointment, and without one the program shows nothing: it opens on a
  ; new appointment instead.
  ${If} $DatabaseNuovo == 1
    Exec '"$INSTDIR\Vildaro.exe" /new'
  ${Else}
    Exec '"$INSTDIR\Vildaro.exe"'
  ${EndIf}
FunctionEnd

; --- The uninstaller ------------------------------------------------------------------------

Function un.onInit
  StrCpy $RimuoviDati 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/RIMUOVIDATI" $1
  ${IfNot} ${Errors}
    StrCpy $RimuoviDati 1
  ${EndIf}
FunctionEnd

Function un.paginaDati
  !insertmacro MUI_HEADER_TEXT "Il database" "Gli appuntamenti restano, a meno di chiederne \
    l'eliminazione."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "Il database degli appuntamenti, $INSTDIR\Vildaro.dat, resta \
    nella cartella e la sua password resta conservata: una nuova installazione nella stessa \
    cartella lo ritrova e lo apre."
  Pop $0
  ${NSD_CreateCheckbox} 0 44u 100% 12u "&Elimina anche il database e tutti gli appuntamenti"
  Pop $SpuntaDati
  nsDialogs::Show
FunctionEnd

Function un.paginaDatiLascia
  ${NSD_GetState} $SpuntaDati $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $RimuoviDati 1
  ${Else}
    StrCpy $RimuoviDati 0
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; Setup's links: the group and its three, the two beside the program.
  Delete "$SMPROGRAMS\Vildaro\Vildaro.lnk"
  Delete "$SMPROGRAMS\Vildaro\Vildaro - Nuovo.lnk"
  Delete "$SMPROGRAMS\Vildaro\Vildaro - Modifica.lnk"
  RMDir "$SMPROGRAMS\Vildaro"
  Delete "$INSTDIR\Vildaro - Nuovo.lnk"
  Delete "$INSTDIR\Vildaro - Modifica.lnk"
  ; The logon start, which names the program about to go.
  Delete "$SMSTARTUP\Vildaro.lnk"

  Delete "$INSTDIR\Vildaro.exe"
  Delete "$INSTDIR\VildaroDb.exe"
  Delete "$INSTDIR\Setup.exe"
  Delete "$INSTDIR\Vildaro.ico"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\LEGGIMI.txt"
  Delete "$INSTDIR\SORGENTI.txt"
  RMDir /r "$INSTDIR\licenze"
  RMDir /r "$INSTDIR\sorgenti"
  RMDir /r "$INSTDIR\zoneinfo"
  Delete "$INSTDIR\.Vildaro.lock"

  ${If} $RimuoviDati == 1
    DetailPrint "Eliminazione del database e della sua password…"
    ; The password setting goes with the file: a setting left behind would make a later
    ; installation in this folder refuse to create a new database.
    ; The Credential Manager keeps it under the database's identity, the salt in the file's
    ; first 16 bytes ("Vildaro:sale:" and their hex), and an older one under the file's path.
    StrCpy $1 ""
    ClearErrors
    FileOpen $0 "$INSTDIR\Vildaro.dat" r
    ${IfNot} ${Errors}
      ${For} $2 1 16
        FileReadByte $0 $3
        IntFmt $3 "%02x" $3
        StrCpy $1 "$1$3"
      ${Next}
      FileClose $0
      ${IfNot} ${Errors}
        System::Call 'advapi32::CredDeleteW(w "Vildaro:sale:$1", i 1, i 0) i .r0'
      ${EndIf}
    ${EndIf}
    System::Call 'advapi32::CredDeleteW(w "Vildaro:$INSTDIR\Vildaro.dat", i 1, i 0) i .r0'
    Delete "$INSTDIR\Vildaro.dat"
    Delete "$INSTDIR\Vildaro.dat-wal"
    Delete "$INSTDIR\Vildaro.dat-shm"
    Delete "$INSTDIR\Vildaro.dat-journal"
    Delete "$INSTDIR\Vildaro.key"
    Delete "$INSTDIR\Vildaro-recupero-*.dat"
    Delete "$INSTDIR\Vildaro-recupero-*.dat-wal"
    Delete "$INSTDIR\Vildaro-recupero-*.dat-journal"
  ${Else}
    DetailPrint "Il database $INSTDIR\Vildaro.dat resta nella cartella."
  ${EndIf}

  Delete "$INSTDIR\${DISINSTALLATORE}"
  ; Only when empty: a kept database keeps its folder.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${CHIAVE_DISINSTALLA}"
SectionEnd
