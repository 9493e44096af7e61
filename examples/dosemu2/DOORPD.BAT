@ECHO OFF
REM ProDoor as a RemoteAccess door under dosemu2. Not run under dosemu2 in TANDEM's own
REM tests (dosemu2 is not packaged for Debian): written from dosemu2's documentation, its
REM DOS part tested under DOSBox with a stand-in for UNIX.
REM
REM RemoteAccess starts it for the door (a menu entry that runs C:\RA\DOORPD.BAT, or the
REM node batch when RemoteAccess ends with the errorlevel of the ProDoor entry), after it
REM has written EXITINFO.BBS. Drive C: is the host folder that TANDEM_DRIVE names (see
REM dosemurc). dosemu2's UNIX command runs prodoor-handoff on the host, which runs HANDOFF
REM in the RemoteAccess folder; UNIX ends with its exit code as the errorlevel. ProDoor runs
REM only when HANDOFF wrote PCBOARD.SYS for this caller.
C:
CD \RA
UNIX prodoor-handoff
IF ERRORLEVEL 1 GOTO FAILED
CD \PRODOOR
PRODOOR
GOTO END
:FAILED
ECHO HANDOFF did not prepare the door call; ProDoor is not started.
:END
CD \RA
