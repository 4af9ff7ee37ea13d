// check of the background picture: SETUPBK.QBK missing, or refused by the
// installer's own header checks (picture/dib_header.h), with the reason; a
// `picture` warning either way, since SETUP.EXE then shows a plain dialog.
#pragma once

void CheckPicture();
