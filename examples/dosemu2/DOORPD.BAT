@ECHO OFF
REM ProDoor as a RemoteAccess door under dosemu2. Not run under dosemu2 in TANDEM's own
REM tests (dosemu2 is not packaged for Debian): written from dosemu2's documentation, its
REM DOS part tested under DOSBox with a stand-in for UNIX.
REM
REM RemoteAccess starts it for the door (a menu entry that runs C:\PRODOOR\DOORPD.BAT, or
REM the node batch when RemoteAccess ends with the errorlevel of the ProDoor entry), after
REM it has written EXITINFO.BBS. %1 is the node of a board of several nodes: node 2's entry
REM runs C:\PRODOOR\DOORPD.BAT 2, and the node is then served as the README lays it out
REM (RemoteAccess in C:\RA2, ProDoor's system folder C:\NODE2); without it the board has
REM one node (C:\RA, C:\PRODOOR). One copy serves every node. Drive C: is the host folder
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
SET PDSYSTEM=C:\PRODOOR
IF NOT "%PDNODE%"=="" SET PDRA=RA%PDNODE%
IF NOT "%PDNODE%"=="" SET PDSYSTEM=C:\NODE%PDNODE%
C:
CD \%PDRA%
UNIX prodoor-handoff %PDNODE%
IF ERRORLEVEL 1 GOTO FAILED
REM The protocol driver writes what it sent and received to the file DSZLOG names, and ProDoor
REM reads it after the transfer; ProDoor's manual has it in the node's system folder. Without
REM it ProDoor guesses, and charges a download whether or not it arrived. DSZLOG is given back
REM as it was when the caller leaves.
SET PDDSZLOG=%DSZLOG%
SET DSZLOG=%PDSYSTEM%\$DOOR.LOG
CD %PDFOLDER%
REM ProDoor's $DOOR.BAT ends a transfer or a door with "door N" in ProDoor's folder, where
REM DOOR.BAT must start ProDoor again. Where there is none, one is written that does, with the
REM settings above; a DOOR.BAT of your own is kept as it is, and must do the same. It is written
REM under a name of the node's own and renamed, as DOS renames only where no file of the name
REM is, so that nodes starting at once never write one file together. The line that starts
REM ProDoor comes last: a file cut short by a full disk lacks it, and door-call.sh and
REM prodoor-handoff remove such a file, so that it is written again.
IF EXIST DOOR.BAT GOTO HAVEDOOR
ECHO @ECHO OFF>DOOR%PDNODE%.NEW
ECHO REM Written by TANDEM's door batch where ProDoor's folder had no DOOR.BAT.>>DOOR%PDNODE%.NEW
ECHO REM $DOOR.BAT ends a transfer or a door with "door N": this starts ProDoor>>DOOR%PDNODE%.NEW
ECHO REM again, on the node's system folder that the door batch set.>>DOOR%PDNODE%.NEW
ECHO IF "%%PDSYSTEM%%"=="" ECHO DOOR.BAT: PDNODE.BAT or DOORPD.BAT starts ProDoor>>DOOR%PDNODE%.NEW
ECHO IF NOT "%%PDSYSTEM%%"=="" CALL PRODOOR %%PDCONFIG%% %%PDSYSTEM%% %%1>>DOOR%PDNODE%.NEW
IF NOT EXIST DOOR.BAT REN DOOR%PDNODE%.NEW DOOR.BAT
IF EXIST DOOR%PDNODE%.NEW DEL DOOR%PDNODE%.NEW
:HAVEDOOR
REM When ProDoor ends it leaves $DOOR.BAT in the system folder, to be run next: for a
REM transfer or a door it runs that and starts ProDoor again (through DOOR.BAT), which leaves a
REM new $DOOR.BAT; at log-off it ends with the line %1, which here runs $RABACK.BAT, the way
REM back to RemoteAccess. Each $DOOR.BAT runs as a copy, $DOORRUN.BAT, so that the ProDoor it
REM starts can write the next one without changing the batch file DOS is reading. The driver's
REM log goes before each, so that ProDoor never takes an earlier transfer's for its own.
IF EXIST %PDSYSTEM%\$DOOR.BAT DEL %PDSYSTEM%\$DOOR.BAT
ECHO IF EXIST %PDSYSTEM%\$DOOR.BAT DEL %PDSYSTEM%\$DOOR.BAT>%PDSYSTEM%\$RABACK.BAT
IF EXIST %DSZLOG% DEL %DSZLOG%
CALL PRODOOR %PDCONFIG% %PDSYSTEM%
:DOOR
IF NOT EXIST %PDSYSTEM%\$DOOR.BAT GOTO BACK
COPY %PDSYSTEM%\$DOOR.BAT %PDSYSTEM%\$DOORRUN.BAT >NUL
DEL %PDSYSTEM%\$DOOR.BAT
IF EXIST %DSZLOG% DEL %DSZLOG%
CALL %PDSYSTEM%\$DOORRUN.BAT %PDSYSTEM%\$RABACK
GOTO DOOR
:BACK
IF EXIST %PDSYSTEM%\$DOORRUN.BAT DEL %PDSYSTEM%\$DOORRUN.BAT
IF EXIST %DSZLOG% DEL %DSZLOG%
DEL %PDSYSTEM%\$RABACK.BAT
SET DSZLOG=%PDDSZLOG%
SET PDDSZLOG=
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
