// Installing the document graphics table: kept apart from DocumentGraphics.h
// so that the application shell need not see the document file's headers.
#pragma once

class GraphicsService;

// Makes every document file keep a DocumentGraphics table over the service
// (null: documents keep none).
void InstallDocumentGraphics(GraphicsService* service);
