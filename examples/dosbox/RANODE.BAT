@ECHO OFF
REM One RemoteAccess session for door-call.sh under DOSBox.
REM DOSBox hands no errorlevel back to the host, so this file leaves C:\RA\PRODOOR.REQ
REM when RemoteAccess ended with the errorlevel of its ProDoor menu entry: 50 here; put
REM the errorlevel of your menu entry in the two IF lines below (N + 1, then N).
REM Add your node's options to the RA line; CALL lets RA be a batch file of your own too.
CD \RA
CALL RA
IF ERRORLEVEL 51 GOTO END
IF NOT ERRORLEVEL 50 GOTO END
REM Not "IF ... ECHO >file": DOS makes the file of a redirection before IF is decided.
ECHO ProDoor>C:\RA\PRODOOR.REQ
:END
