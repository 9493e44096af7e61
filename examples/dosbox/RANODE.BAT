@ECHO OFF
REM One RemoteAccess session for door-call.sh under DOSBox.
REM %1 is RemoteAccess's folder (RA2 for node 2, RA on a board of one node) and %2 the
REM node's number (empty on a board of one node); door-call.sh gives both. Put a copy of
REM this file in each node's RemoteAccess folder; the copies need no change of their own.
REM DOSBox hands no errorlevel back to the host, so this file leaves PRODOOR.REQ in the
REM folder when RemoteAccess ended with the errorlevel of its ProDoor menu entry: 50 here;
REM put the errorlevel of your menu entry in the two IF lines below (N + 1, then N).
REM Add your nodes' options to the RA line (%2 is the node); CALL lets RA be a batch file
REM of your own too.
SET RAFOLDER=%1
IF "%RAFOLDER%"=="" SET RAFOLDER=RA
CD \%RAFOLDER%
CALL RA
IF ERRORLEVEL 51 GOTO END
IF NOT ERRORLEVEL 50 GOTO END
REM Not "IF ... ECHO >file": DOS makes the file of a redirection before IF is decided.
ECHO ProDoor>C:\%RAFOLDER%\PRODOOR.REQ
:END
SET RAFOLDER=
