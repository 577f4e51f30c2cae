@ECHO OFF
REM QU_BBS.CMD - a BBS event for Quillo on Windows, the twin of
REM QU_BBS.BAT. Run it from the BBS's event scheduler, or by hand, in
REM the folder of the logon screens LOGO.ANS and LOGO.ASC and of the
REM BBS's log BBS.LOG; the Quillo folder (quillo.exe, quillo.cmd) on PATH.
SETLOCAL
REM 1. Today's date and time into the marked fields of both screens:
REM    the text between ~ marks becomes the date, between ` the time.
QUILLO BBS LOGO
REM 2. Today's date into CDATE: a program cannot set the variables of
REM    cmd.exe, so the words that set them go through QUILLO.CMD.
CALL QUILLO.CMD DATEVAR
REM 3. The weekday: QUILLO DOW ends with ERRORLEVEL 1 (Sunday) to
REM    7 (Saturday). IF ERRORLEVEL n is true for n and every number
REM    above it, so the highest is tested first.
QUILLO DOW
IF ERRORLEVEL 8 GOTO DONE
IF ERRORLEVEL 7 GOTO WEEKEND
IF ERRORLEVEL 3 GOTO WEEKDAY
IF ERRORLEVEL 2 GOTO MONDAY
IF ERRORLEVEL 1 GOTO WEEKEND
GOTO DONE
:MONDAY
REM 4. A new week: BBS.LOG is renamed after today's date and the BBS
REM    starts a new one. %CDATE:/=% is CDATE without its slashes.
ECHO Monday %CDATE%: the week's log is put aside
IF EXIST BBS.LOG QUILLO DATENAME BB/BBS.LOG
IF EXIST BB%CDATE:/=%.LOG ECHO The week's log is BB%CDATE:/=%.LOG
GOTO DONE
:WEEKDAY
ECHO Weekday %CDATE%
GOTO DONE
:WEEKEND
ECHO Weekend %CDATE%
:DONE
ENDLOCAL
