// The document commands the application routes to the active document
// beyond opening and saving (Send Mail), and the mail sender the
// documents hand their files to.
#pragma once

class LumenwriteApp;

void ConnectDocumentCommands(LumenwriteApp& app);
void DisconnectDocumentCommands();
