@echo off
rem quillo.cmd: lets DATEVAR, TIMEVAR, DT and CALENDAR E set CDATE and CTIME
rem in the calling batch file, as they did in the DOS shell's environment.
rem No program can change the variables of cmd.exe, so this batch file,
rem beside quillo.exe, does it for the program:
rem
rem     CALL QUILLO.CMD DATEVAR
rem     ECHO Today is %CDATE%
rem
rem ERRORLEVEL is the program's exit code afterwards. Every other word runs
rem quillo.exe as it is. For those four words the program gets a file
rem (QUILLO_SHELL_ENV names it) in a folder of this CALL's own in TEMP,
rem which holds the current CDATE and CTIME as NAME=value lines and gets
rem them back as the program left them; the folder is removed before the
rem CALL returns.
rem
rem Values are only ever handled with delayed expansion off and inside
rem quotes or FOR variables, so that ! ^ & ) and blanks in TEMP, in the
rem folder of this file and in the arguments stay as they are.
setlocal EnableExtensions DisableDelayedExpansion
rem A variable named ERRORLEVEL (old batch files SET ERRORLEVEL=0) would
rem stand for the exit code below: it goes, here inside setlocal only.
set "ERRORLEVEL="
set "__quillo_exe=%~dp0quillo.exe"
if not exist "%__quillo_exe%" goto :no_program
set "__quillo_block="
if /i "%~1"=="DATEVAR" set "__quillo_block=1"
if /i "%~1"=="TIMEVAR" set "__quillo_block=1"
if /i "%~1"=="DT" set "__quillo_block=1"
if /i "%~1"=="CALENDAR" if /i "%~2"=="E" set "__quillo_block=1"
if defined __quillo_block goto :block
"%__quillo_exe%" %*
set "__quillo_rc=%ERRORLEVEL%"
call :check_ran
endlocal & exit /b %__quillo_rc%

:block
rem A folder of this CALL's own: mkdir fails when the name is taken, so
rem batch files started in the same second (which get the same RANDOM
rem numbers) each go on to a name nobody holds.
if not defined TEMP goto :no_temp
if not exist "%TEMP%\" goto :no_temp
set "__quillo_tries=0"
:claim
set /a "__quillo_tries+=1"
if %__quillo_tries% gtr 100 goto :no_temp
set "__quillo_dir=%TEMP%\quillo-block-%RANDOM%-%RANDOM%"
mkdir "%__quillo_dir%" 2>nul
if errorlevel 1 goto :claim
if not exist "%__quillo_dir%\" goto :claim
set "__quillo_file=%__quillo_dir%\ENV.TXT"
rem The lines as SET shows them, only those of exactly CDATE and CTIME.
type nul > "%__quillo_file%"
if defined CDATE for /f "tokens=1* delims==" %%A in ('set CDATE') do (
  if /i "%%A"=="CDATE" >> "%__quillo_file%" echo %%A=%%B
)
if defined CTIME for /f "tokens=1* delims==" %%A in ('set CTIME') do (
  if /i "%%A"=="CTIME" >> "%__quillo_file%" echo %%A=%%B
)
if not exist "%__quillo_file%" goto :no_file
set "QUILLO_SHELL_ENV=%__quillo_file%"
"%__quillo_exe%" %*
set "__quillo_rc=%ERRORLEVEL%"
call :check_ran
set "__quillo_date="
set "__quillo_time="
for /f "usebackq tokens=1* delims==" %%A in ("%__quillo_file%") do (
  if /i "%%A"=="CDATE" set "__quillo_date=%%B"
  if /i "%%A"=="CTIME" set "__quillo_time=%%B"
)
rd /s /q "%__quillo_dir%" 2>nul
endlocal & set "CDATE=%__quillo_date%" & set "CTIME=%__quillo_time%" & exit /b %__quillo_rc%

rem quillo.exe ends with a code of 0 to 255; anything else is cmd.exe's
rem own (9009: it could not be run at all).
:check_ran
if %__quillo_rc% geq 0 if %__quillo_rc% leq 255 exit /b 0
>&2 echo quillo.cmd: "%__quillo_exe%" could not be run (error %__quillo_rc%)
exit /b 0

:no_program
>&2 echo quillo.cmd: quillo.exe is not beside quillo.cmd: "%__quillo_exe%" is missing
endlocal & exit /b 9009

:no_temp
>&2 echo quillo.cmd: cannot make a folder of its own in TEMP ("%TEMP%")
endlocal & exit /b 1

:no_file
>&2 echo quillo.cmd: cannot write a file in "%__quillo_dir%"
rd /s /q "%__quillo_dir%" 2>nul
endlocal & exit /b 1
