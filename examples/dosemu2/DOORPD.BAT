@ECHO OFF
REM ProDoor as a RemoteAccess door under dosemu2. Not run under dosemu2 in TANDEM's own
REM tests (dosemu2 is not packaged for Debian): written from dosemu2's documentation, its
REM DOS part tested under DOSBox with a stand-in for UNIX.
REM
REM RemoteAccess starts it for the door (a menu entry that runs C:\PRODOOR\DOORPD.BAT, or
REM the node batch when RemoteAccess ends with the errorlevel of the ProDoor entry), after
REM it has written EXITINFO.BBS. %1 is the node of a board of several nodes: node 2's entry
REM runs C:\PRODOOR\DOORPD.BAT 2, and the node is then served as the README lays it out
REM (RemoteAccess in C:\RA2, ProDoor's system folder C:\NODE2\); without it the board has
REM one node (C:\RA, C:\PRODOOR\). One copy serves every node. Drive C: is the host folder
REM that TANDEM_DRIVE names (see dosemurc). dosemu2's UNIX command runs prodoor-handoff on
REM the host with the words after it, and ends with its exit code as the errorlevel: first
REM to run HANDOFF in the RemoteAccess folder, so that ProDoor runs only when HANDOFF wrote
REM PCBOARD.SYS for this caller, and once ProDoor is done to mark the node as having no
REM caller in the who-is-online file.
REM Set the two lines below to your ProDoor: its configuration file and its folder.
SET PDCONFIG=PROD.CNF
SET PDFOLDER=C:\PRODOOR
SET PDNODE=%1
SET PDRA=RA
SET PDSYSTEM=C:\PRODOOR\
IF NOT "%PDNODE%"=="" SET PDRA=RA%PDNODE%
IF NOT "%PDNODE%"=="" SET PDSYSTEM=C:\NODE%PDNODE%\
C:
CD \%PDRA%
UNIX prodoor-handoff %PDNODE%
IF ERRORLEVEL 1 GOTO FAILED
REM When ProDoor ends it leaves $DOOR.BAT in the system folder, to be run next: for a
REM transfer or a door it runs that and starts ProDoor again, which leaves a new $DOOR.BAT;
REM at log-off it ends with the line %1, which here runs $RABACK.BAT, the way back to
REM RemoteAccess. Each $DOOR.BAT runs as a copy, $DOORRUN.BAT, so that the ProDoor it
REM starts can write the next one without changing the batch file DOS is reading.
IF EXIST %PDSYSTEM%$DOOR.BAT DEL %PDSYSTEM%$DOOR.BAT
ECHO IF EXIST %PDSYSTEM%$DOOR.BAT DEL %PDSYSTEM%$DOOR.BAT>%PDSYSTEM%$RABACK.BAT
CD %PDFOLDER%
CALL PRODOOR %PDCONFIG% %PDSYSTEM%
:DOOR
IF NOT EXIST %PDSYSTEM%$DOOR.BAT GOTO BACK
COPY %PDSYSTEM%$DOOR.BAT %PDSYSTEM%$DOORRUN.BAT >NUL
DEL %PDSYSTEM%$DOOR.BAT
CALL %PDSYSTEM%$DOORRUN.BAT %PDSYSTEM%$RABACK
GOTO DOOR
:BACK
IF EXIST %PDSYSTEM%$DOORRUN.BAT DEL %PDSYSTEM%$DOORRUN.BAT
DEL %PDSYSTEM%$RABACK.BAT
C:
UNIX prodoor-handoff --ended %PDNODE%
GOTO END
:FAILED
ECHO HANDOFF did not prepare the door call; ProDoor is not started.
:END
C:
CD \%PDRA%
SET PDCONFIG=
SET PDFOLDER=
SET PDNODE=
SET PDRA=
SET PDSYSTEM=
