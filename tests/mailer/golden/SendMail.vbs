'VBS Outlook Mapi SendMail Script

'Script Version 1.0
'letztes Update: 25.09.2020


'ACHTUNG ! Für die Ausführung des Scriptes muss ein Postfach im MS-Outlook eingerichtet sein

'Systempfad: /home/tester/.local/share/Karvex-Tool
'------------------------------------------------------------------------------------------------------------

Set objArguments = WScript.Arguments
If objArguments.Count = 0 Then 
wscript.quit
End If

'Iteration über Anzahl der Argumente um alle auszulesen
For iArgumentCount = 0 to objArguments.Count - 1
strArguments = strArguments & objArguments(iArgumentCount) & VbCrLf
Next

'Mail-Subject aus Datei lesen
Dim StrLine, MailText, fso, mfile
Set objFSO = CreateObject("Scripting.FileSystemObject")
Set objFile = objFSO.OpenTextFile("/home/tester/.local/share/Karvex-Tool/tmp/tmp_sub.oms", 1)
Do Until objFile.AtEndOfStream
StrLine = objFile.ReadLine
Loop
objFile.Close
Set objFso = Nothing
Set fso = CreateObject("Scripting.FileSystemObject")
Set mfile = fso.OpenTextFile("/home/tester/.local/share/Karvex-Tool/tmp/tmp_sub.oms")

'Body Text aus Datei lesen
Set mfile = fso.OpenTextFile("/home/tester/.local/share/Karvex-Tool/tmp/tmp_mail.oms")
MailText = mfile.ReadAll()
mfile.Close

'init Mail
Dim olApp,olns,olMail,olMailItem
Set olApp = CreateObject("Outlook.Application")
Set olns = olApp.GetNamespace("MAPI")
Set olMail = olApp.CreateItem(olMailItem)

olMail.To = Wscript.Arguments(0)
olMail.Subject = StrLine
olMail.Body = MailText

'Direktes Einlesen, Dictionary Objekt darf nämlich beliebig wachsen
Set fso = CreateObject("Scripting.FileSystemObject")
Set oDict = CreateObject("Scripting.Dictionary")
Set oFile = fso.OpenTextFile("/home/tester/.local/share/Karvex-Tool/tmp/tmp_attach.oms")

i=0
while not oFile.AtEndOfStream
oDict.add i,oFile.ReadLine
If oDict.Item(i) <> "" Then
Dim strPath, objFso
strPath = oDict.Item(i)
Set objFso = CreateObject("Scripting.FileSystemObject")
If objFso.FileExists(strPath) then
olMail.Attachments.Add Trim(oDict.Item(i))
Set objFso = Nothing
End If
End IF 
i=i+1
Wend
oFile.Close

olMail.Send 
Set olns = Nothing 
Set olMail = Nothing
Set olApp = Nothing
Set fso = CreateObject("Scripting.FileSystemObject")
WScript.Sleep 3000
fso.GetFile("/home/tester/.local/share/Karvex-Tool/tmp/tmp_sub.oms").Delete
fso.GetFile("/home/tester/.local/share/Karvex-Tool/tmp/tmp_mail.oms").Delete
fso.GetFile("/home/tester/.local/share/Karvex-Tool/tmp/tmp_attach.oms").Delete
fso.GetFile("/home/tester/.local/share/Karvex-Tool/tmp/SendMail.vbs").Delete
WScript.Quit
