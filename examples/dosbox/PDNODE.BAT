@ECHO OFF
REM ProDoor for one caller, in the second DOSBox session of door-call.sh: HANDOFF has
REM just written the node's PCBOARD.SYS and the caller's USERS record on the host.
REM %1 is the node's system folder, the folder of its PCBOARD.SYS and PCBOARD.DAT
REM (C:\NODE2\); door-call.sh gives it, and without it the folder is C:\PRODOOR\.
REM Set the two lines below to your ProDoor: its configuration file and its folder.
SET PDCONFIG=PROD.CNF
SET PDFOLDER=C:\PRODOOR
SET PDSYSTEM=%1
IF "%PDSYSTEM%"=="" SET PDSYSTEM=C:\PRODOOR\
REM When ProDoor ends it leaves $DOOR.BAT in the system folder, to be run next: for a
REM transfer or a door it runs that and starts ProDoor again, which leaves a new $DOOR.BAT;
REM at log-off it ends with the line %1, which here runs $RABACK.BAT, the way back to
REM RemoteAccess. Each $DOOR.BAT runs as a copy, $DOORRUN.BAT, so that the ProDoor it
REM starts can write the next one without changing the batch file DOS is reading.
IF EXIST %PDSYSTEM%$DOOR.BAT DEL %PDSYSTEM%$DOOR.BAT
ECHO IF EXIST %PDSYSTEM%$DOOR.BAT DEL %PDSYSTEM%$DOOR.BAT>%PDSYSTEM%$RABACK.BAT
C:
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
SET PDCONFIG=
SET PDFOLDER=
SET PDSYSTEM=
