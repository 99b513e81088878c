# Lays out the outside programs in resources/bin as the program looks for them, as links to the system's copies:
# bin/tesseract/tesseract with its tessdata beside it, and bin/qpdf/qpdf. pdfcpu has no system package; a binary
# placed at bin/pdfcpu is used when there is one.
set(bin "${RESOURCE_DIR}/bin")
file(MAKE_DIRECTORY "${bin}/tesseract" "${bin}/qpdf")
file(CREATE_LINK "${TESSERACT}" "${bin}/tesseract/tesseract" SYMBOLIC)
file(CREATE_LINK "${TESSDATA}" "${bin}/tesseract/tessdata" SYMBOLIC)
file(CREATE_LINK "${QPDF}" "${bin}/qpdf/qpdf" SYMBOLIC)
