@ECHO OFF
REM ProDoor for one caller, in the second DOSBox session of door-call.sh: HANDOFF has
REM just written the node's PCBOARD.SYS and the caller's USERS record on the host.
REM %1 is the node's system folder, the folder of its PCBOARD.SYS and PCBOARD.DAT, named
REM without its closing backslash (C:\NODE2), and %2 the node's number; door-call.sh gives
REM both, and without them the system folder is C:\PRODOOR, as on a board of one node.
REM Set the two lines below to your ProDoor: its configuration file and its folder.
SET PDCONFIG=PROD.CNF
SET PDFOLDER=C:\PRODOOR
SET PDSYSTEM=%1
SET PDNODE=%2
IF "%PDSYSTEM%"=="" SET PDSYSTEM=C:\PRODOOR
REM The protocol driver writes what it sent and received to the file DSZLOG names, and ProDoor
REM reads it after the transfer; ProDoor's manual has it in the node's system folder. Without
REM it ProDoor guesses, and charges a download whether or not it arrived. DSZLOG is given back
REM as it was when the caller leaves.
SET PDDSZLOG=%DSZLOG%
SET DSZLOG=%PDSYSTEM%\$DOOR.LOG
C:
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
SET PDCONFIG=
SET PDFOLDER=
SET PDNODE=
SET PDSYSTEM=
