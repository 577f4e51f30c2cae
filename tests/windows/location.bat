@ECHO OFF
REM Where QUILLO.CFG and QUILLO.ERR live, and the country of the user's
REM locale, at 1996-01-22 14:05:00. The results go to OUT\R.TXT.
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
QUILLO SHOWCFG > OUT\RELATIVE.TXT
FIND "HOME" OUT\RELATIVE.TXT > NUL
IF ERRORLEVEL 1 ECHO a relative QUILLO_HOME counts as unset>> OUT\R.TXT
DEL QUILLO.CFG
SET QUILLO_HOME=%CD%\HOME
REM The country is the telephone code of the user's locale (iCountry);
REM COUNTRY overrides it.
REG ADD "HKCU\Control Panel\International" /v iCountry /d 49 /f > NUL
QUILLO SHOWDATE > OUT\DE.TXT
FIND "22.01.96" OUT\DE.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO locale 49: 22.01.96>> OUT\R.TXT
REG ADD "HKCU\Control Panel\International" /v iCountry /d 44 /f > NUL
QUILLO SHOWDATE > OUT\GB.TXT
FIND "22/01/96" OUT\GB.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO locale 44: 22/01/96>> OUT\R.TXT
SET COUNTRY=1
QUILLO SHOWDATE > OUT\US.TXT
FIND "01/22/96" OUT\US.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO COUNTRY=1 over locale 44: 01/22/96>> OUT\R.TXT
SET COUNTRY=
REG ADD "HKCU\Control Panel\International" /v iCountry /d 1 /f > NUL
QUILLO SHOWDATE > OUT\BACK.TXT
FIND "01/22/96" OUT\BACK.TXT > NUL
IF NOT ERRORLEVEL 1 ECHO locale 1: 01/22/96>> OUT\R.TXT
ECHO END>> OUT\R.TXT
