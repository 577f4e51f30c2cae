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
rem quillo.exe as it is. For those four words the program gets a file in
rem %TEMP% (QUILLO_SHELL_ENV names it) that holds the current CDATE and
rem CTIME as NAME=value lines and gets them back as the program left them;
rem the file is removed before the CALL returns.
setlocal EnableExtensions
set "__quillo_exe=%~dp0quillo.exe"
set "__quillo_block="
if /i "%~1"=="DATEVAR" set "__quillo_block=1"
if /i "%~1"=="TIMEVAR" set "__quillo_block=1"
if /i "%~1"=="DT" set "__quillo_block=1"
if /i "%~1"=="CALENDAR" if /i "%~2"=="E" set "__quillo_block=1"
if defined __quillo_block goto :block
"%__quillo_exe%" %*
endlocal & exit /b %ERRORLEVEL%

:block
rem A name of its own in %TEMP%, which is the user's own folder.
set "__quillo_file=%TEMP%\quillo-env-%RANDOM%%RANDOM%.txt"
if exist "%__quillo_file%" goto :block
setlocal EnableDelayedExpansion
type nul > "%__quillo_file%"
if defined CDATE echo CDATE=!CDATE!>> "%__quillo_file%"
if defined CTIME echo CTIME=!CTIME!>> "%__quillo_file%"
endlocal
if not exist "%__quillo_file%" (
  echo quillo.cmd: cannot write a file in %TEMP% 1>&2
  endlocal & exit /b 1
)
set "QUILLO_SHELL_ENV=%__quillo_file%"
"%__quillo_exe%" %*
set "__quillo_rc=%ERRORLEVEL%"
set "__quillo_date="
set "__quillo_time="
for /f "usebackq tokens=1,* delims==" %%A in ("%__quillo_file%") do (
  if /i "%%A"=="CDATE" set "__quillo_date=%%B"
  if /i "%%A"=="CTIME" set "__quillo_time=%%B"
)
del "%__quillo_file%" 2>nul
endlocal & set "CDATE=%__quillo_date%" & set "CTIME=%__quillo_time%" & exit /b %__quillo_rc%
