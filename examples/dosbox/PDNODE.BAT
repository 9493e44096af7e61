@ECHO OFF
REM ProDoor for one caller, in the second DOSBox session of door-call.sh: HANDOFF has
REM just written PCBOARD.SYS and the caller's USERS record on the host.
REM Add the options of your ProDoor set-up to the PRODOOR line.
CD \PRODOOR
PRODOOR
