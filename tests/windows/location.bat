@ECHO OFF
REM Where QUILLO.CFG and QUILLO.ERR live, and COUNTRY, at 1996-01-22
REM 14:05:00. The results go to OUT\R.TXT.
SET QUILLO_HOME=
REM No QUILLO.CFG beside the program: %APPDATA%\Quillo\, made when the
REM log is first written, and nothing beside the program.
IF EXIST "%APPDATA%\Quillo" RD /S /Q "%APPDATA%\Quillo"
QUILLO DOW > NUL
IF EXIST "%APPDATA%\Quillo\QUILLO.ERR" ECHO the log went to APPDATA\Quillo>> OUT\R.TXT
IF NOT EXIST QUILLO.ERR ECHO nothing was written beside the program>> OUT\R.TXT
QUILLO SHOWCFG > OUT\SHOWCFG.TXT
FIND "Roaming\Quillo" OUT\SHOWCFG.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO SHOWCFG names APPDATA\Quillo>> OUT\R.TXT
RD /S /Q "%APPDATA%\Quillo"
REM A QUILLO.CFG beside the program makes a portable install.
COPY MARKERS.CFG QUILLO.CFG > NUL
QUILLO SHOWCFG > OUT\PORTABLE.TXT
FIND "Location: %CD%" OUT\PORTABLE.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO a portable install keeps its files beside the program>> OUT\R.TXT
REM QUILLO_HOME, a full path, comes first; a relative one counts as unset.
MD HOME
SET QUILLO_HOME=%CD%\HOME
QUILLO SHOWCFG > OUT\HOME.TXT
FIND "Location: %CD%\HOME" OUT\HOME.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO QUILLO_HOME comes first>> OUT\R.TXT
SET QUILLO_HOME=HOME
QUILLO SHOWCFG > OUT\RELATIVE.TXT 2> OUT\RELERR.TXT
FIND "HOME" OUT\RELATIVE.TXT > NUL
IF ERRORLEVEL 1 ECHO a relative QUILLO_HOME counts as unset>> OUT\R.TXT
REM ... and standard error says so, for every kind of relative path.
FOR %%H IN (HOME rel\dir \Quillo Z:quillo ~\q) DO CALL :RELATIVE %%H
DEL QUILLO.CFG
SET QUILLO_HOME=%CD%\HOME
REM COUNTRY overrides the country of the user's locale (scripts/test-windows
REM runs the locales themselves against the Linux program's).
SET COUNTRY=49
QUILLO SHOWDATE > OUT\DE.TXT
FIND "22.01.96" OUT\DE.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO COUNTRY=49: 22.01.96>> OUT\R.TXT
SET COUNTRY=44
QUILLO SHOWDATE > OUT\GB.TXT
FIND "22/01/96" OUT\GB.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO COUNTRY=44: 22/01/96>> OUT\R.TXT
SET COUNTRY=
ECHO END>> OUT\R.TXT
GOTO :EOF

:RELATIVE
SET QUILLO_HOME=%1
QUILLO SHOWCFG > NUL 2> OUT\RELERR.TXT
FIND "quillo: QUILLO_HOME is not an absolute path, so it is not used: %1" OUT\RELERR.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO QUILLO_HOME=%1 is said to be relative>> OUT\R.TXT
SET QUILLO_HOME=%CD%\HOME
