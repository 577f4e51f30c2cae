@ECHO OFF
REM QU_BBS.BAT - a BBS event for Quillo. Run it from the BBS's event
REM scheduler, or by hand, in the folder of the logon screens LOGO.ANS
REM and LOGO.ASC and of the BBS's log BBS.LOG; QUILLO.EXE on the PATH.
REM
REM 1. Today's date and time into the marked fields of both screens:
REM    the text between ~ marks becomes the date, between ` the time.
QUILLO BBS LOGO
REM 2. Today's date into the variable CDATE, for the lines below.
QUILLO DATEVAR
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
REM 4. A new week: BBS.LOG is renamed after today's date (BB012296.LOG
REM    on 22 January 1996) and the BBS starts a new one.
ECHO Monday %CDATE%: the week's log is put aside
IF EXIST BBS.LOG QUILLO DATENAME BB/BBS.LOG
GOTO DONE
:WEEKDAY
ECHO Weekday %CDATE%
GOTO DONE
:WEEKEND
ECHO Weekend %CDATE%
:DONE
