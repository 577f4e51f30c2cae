@ECHO OFF
REM Batch files as DOS batch files used the program, at 1996-01-22
REM 14:05:00 (a Monday). QUILLO alone is quillo.exe (found before
REM quillo.cmd); the results go to OUT\R.TXT.
REM The exit code is the errorlevel with no CALL: the ladder and ERRORLEVEL.
QUILLO DOW > NUL
CALL EL DOW
QUILLO DOW > NUL
ECHO DOW ERRORLEVEL %ERRORLEVEL% >> OUT\R.TXT
QUILLO DOW > NUL
IF ERRORLEVEL 3 GOTO NOTMONDAY
IF ERRORLEVEL 2 ECHO It is Monday>> OUT\R.TXT
:NOTMONDAY
QUILLO DOY > NUL
CALL EL DOY
QUILLO MONTH > NUL
CALL EL MONTH
QUILLO DATE 01/22/96 > NUL
IF ERRORLEVEL 1 ECHO DATE 01/22/96 is today>> OUT\R.TXT
QUILLO DATE 01/23/96 > NUL
IF NOT ERRORLEVEL 1 ECHO DATE 01/23/96 is not today>> OUT\R.TXT
QUILLO FOO BAR > NUL
CALL EL FOO
REM The words that set variables, through quillo.cmd.
CALL QUILLO.CMD DATEVAR > NUL
ECHO CDATE=[%CDATE%]>> OUT\R.TXT
CALL QUILLO.CMD TIMEVAR > NUL
ECHO CDATE=[%CDATE%] CTIME=[%CTIME%]>> OUT\R.TXT
SET CDATE=
SET CTIME=
CALL QUILLO.CMD DT > NUL
ECHO DT: CDATE=[%CDATE%] CTIME=[%CTIME%]>> OUT\R.TXT
REM Any other word through quillo.cmd is the program itself.
CALL QUILLO.CMD SHOWDATE > OUT\SHOWDATE.TXT
FIND "01/22/96" OUT\SHOWDATE.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO QUILLO.CMD SHOWDATE shows 01/22/96>> OUT\R.TXT
IF EXIST "%TEMP%\quillo-block-*" ECHO a block folder was left in TEMP>> OUT\R.TXT
REM A TEMP with ! ^ & ) and blanks, with delayed expansion off and on;
REM the caller's other variables stay as they were.
SET "KEEP=TEMP"
SET "TEMP=%CD%\Jo!^ &)x\Temp"
MD "%TEMP%"
SET CDATE=
SET "CTIME=own a&b !x! ^c )"
CALL QUILLO.CMD DATEVAR > NUL
CALL EL ODDTEMP
ECHO ODD TEMP: CDATE=[%CDATE%]>> OUT\R.TXT
SET CTIME> OUT\CTIME.TXT
FIND "CTIME=own a&b !x! ^c )" OUT\CTIME.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO CTIME kept its odd characters>> OUT\R.TXT
SETLOCAL EnableDelayedExpansion
SET CDATE=
CALL QUILLO.CMD DT > NUL
ECHO ODD TEMP, DELAYED: CDATE=[!CDATE!] CTIME=[!CTIME!]>> OUT\R.TXT
ENDLOCAL
DIR /B "%TEMP%" > OUT\LEFT.TXT
FIND "quillo" OUT\LEFT.TXT > NUL
IF ERRORLEVEL 1 ECHO nothing was left in the odd TEMP>> OUT\R.TXT
IF "%KEEP%"=="TEMP" ECHO KEEP=[%KEEP%]>> OUT\R.TXT
RD /S /Q "%CD%\Jo!^ &)x"
SET "TEMP=%CD%"
REM A variable named ERRORLEVEL (SET ERRORLEVEL=0) never hides the exit
REM code: DOW is 2 on a Monday.
SET ERRORLEVEL=0
CMD /C QUILLO.CMD DOW > NUL
CALL EL ERRORVAR
CMD /C QUILLO.CMD DATEVAR > NUL
CALL EL ERRORVARBLOCK
SET ERRORLEVEL=
REM A wrapper without its program says so and fails; so does one whose
REM quillo.exe cannot run.
MD NOEXE
COPY QUILLO.CMD NOEXE > NUL
SET CDATE=
CMD /C NOEXE\QUILLO.CMD DATEVAR > NUL 2> OUT\NOEXE.TXT
CALL EL NOEXE
FIND "quillo.cmd: quillo.exe is not beside quillo.cmd" OUT\NOEXE.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO standard error says quillo.exe is missing>> OUT\R.TXT
MD BADEXE
COPY QUILLO.CMD BADEXE > NUL
ECHO not a program> BADEXE\quillo.exe
CMD /C BADEXE\QUILLO.CMD DATEVAR > NUL 2> OUT\BADEXE.TXT
CALL EL BADEXE
FIND "could not be run" OUT\BADEXE.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO standard error says quillo.exe could not run>> OUT\R.TXT
ECHO after them: CDATE=[%CDATE%]>> OUT\R.TXT
REM Without the wrapper DATEVAR cannot set CDATE: its error line, and on
REM standard error how to use QUILLO.CMD.
SET CDATE=
QUILLO DATEVAR > OUT\PLAIN.TXT 2> OUT\HINT.TXT
CALL EL PLAIN
ECHO CDATE=[%CDATE%]>> OUT\R.TXT
FIND "Error setting cDate variable!" OUT\PLAIN.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO the plain DATEVAR shows its error line>> OUT\R.TXT
FIND "QUILLO.CMD" OUT\HINT.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO standard error names QUILLO.CMD>> OUT\R.TXT
REM A read-only screen is refused with DOS error 5 before anything changes.
ATTRIB +R LOGO.ANS
QUILLO BBS LOGO > NUL 2> OUT\RO.TXT
CALL EL READONLY
FIND "01/22/96" LOGO.ANS > NUL
IF ERRORLEVEL 1 ECHO the read-only LOGO.ANS is unchanged>> OUT\R.TXT
FIND "cannot open LOGO.ANS" OUT\RO.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO standard error names the read-only file>> OUT\R.TXT
ATTRIB -R LOGO.ANS
QUILLO BBS LOGO > NUL
CALL EL WRITABLE
FIND "~01/22/96~" LOGO.ANS > NUL
IF NOT ERRORLEVEL 1 ECHO the writable LOGO.ANS is stamped>> OUT\R.TXT
REM A rename never replaces: DOYNAME onto an existing FD.022 fails.
COPY FD.LOG FD.022 > NUL
QUILLO DOYNAME FD.LOG > NUL
CALL EL DOYNAME
IF EXIST FD.LOG ECHO FD.LOG is still there>> OUT\R.TXT
REM DATENAME: a path with "/" that names an existing file is that file,
REM with no prefix; otherwise the prefix ends at the first "/".
MD LOGS
COPY FD.LOG LOGS\DAILY.LOG > NUL
QUILLO DATENAME LOGS/DAILY.LOG > NUL
CALL EL DATENAMEPATH
IF EXIST LOGS\012296.LOG ECHO DATENAME LOGS/DAILY.LOG gives LOGS\012296.LOG>> OUT\R.TXT
QUILLO DATENAME RA/RA.LOG > NUL
CALL EL DATENAMEPREFIX
IF EXIST RA012296.LOG ECHO DATENAME RA/RA.LOG gives RA012296.LOG>> OUT\R.TXT
REM A message after the alert tone also goes to standard error when the
REM screen is not seen, and a typed name is shown upper-cased.
QUILLO TEXT missing.txt > NUL 2> OUT\MISS.TXT
FIND "quillo: Could not locate file: MISSING.TXT" OUT\MISS.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO standard error names the missing file>> OUT\R.TXT
REM The usage and the version answer as a console program does.
QUILLO /? > OUT\USAGE.TXT
CALL EL USAGE
FIND "Usage: quillo COMMAND" OUT\USAGE.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO the usage names the commands>> OUT\R.TXT
QUILLO --version > OUT\VERSION.TXT
CALL EL VERSION
ECHO END>> OUT\R.TXT
