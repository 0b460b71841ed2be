/*
 * Holds the interface's texts in Spanish and English, keyed by number, and chooses the language
 * from the user's locale. Two constant lists of id and text pairs are copied into the two global
 * tables during static initialisation. langText then reads whichever table uiSpanish selects at
 * the moment of the call, and gives an empty string for an id that table lacks. Error numbers
 * reach their texts through a second list, checked at compile time for repeated numbers, and
 * systemErrorLangText is handed to setReasonWords. The locale name is taken from LC_ALL,
 * LC_MESSAGES or LANG, cut down to language and territory, and matched against five language
 * codes.
 */
#include "sheet/strings.h"

#include "platform/errortext.h"
#include "platform/replacefile.h"

#include <QtGlobal>
#include <cerrno>
#include <iterator>
#include <span>

// Filled from spanishPairs by initStringTables during static initialisation. Nothing in this file
// changes it afterwards; langText only reads it.
StringTable spanishStrings;
// Filled from englishPairs in the same way. It holds the same ids as the Spanish table, so
// switching language never turns a caption empty.
StringTable englishStrings;
// Read by langText on every call, so changing it switches all later lookups without refilling
// either table. It starts false, so English is shown until something sets it.
bool uiSpanish = false;

namespace {

// One entry of a text list: a number that the rest of the program asks for, and the words it
// stands for.
struct TextPair {
    // Ids are not contiguous: 28, 40, 126, 134 to 137 and others appear in neither list.
    int id;
    // Points to a NUL-terminated UTF-16 literal with static storage. fillTable reads it up to the
    // NUL and stores its own QString, so the table never depends on this pointer.
    const char16_t* text;
};

// Ids in numeric order. Leading and trailing blanks and line breaks are part of the texts: the
// list captions (21-23) are shown indented, and the message beginnings get a name, a number or
// a further message appended as they stand.
constexpr TextPair spanishPairs[] = {
    {0, u"&Archivo"},
    {1, u"Nuevo"},
    {2, u"Abrir"},
    {3, u"Guardar"},
    {4, u"Guardar Como..."},
    {5, u"Cerrar"},
    {6, u"Imprimir"},
    {7, u"Salir"},
    {8, u"&Edici\u00F3n"},
    {9, u"Cortar"},
    {10, u"Copiar"},
    {11, u"Insertar"},
    {12, u"Pegar"},
    {13, u"Seleccionar Todo"},
    {14, u"Insertar Fila Arriba"},
    {15, u"Insertar Fila Abajo"},
    {16, u"Eliminar Fila"},
    {17, u"Leer Directorio"},
    {18, u"Lista de im\u00E1genes en el directorio seleccionado"},
    {19, u"Editar"},
    {20, u"A\u00F1adir"},
    {21, u" Lista de textos variables"},
    {22, u" Lista de im\u00E1genes variables. Rutas completas, como en\r\n"
         u" C:\\Users\\mi_usuario\\Imagenes\\Retrato_1.jpg"},
    {23, u" Lista de C\u00F3digos QR variables"},
    {24, u"\u00AB Problemas"},
    {25, u"Formato de archivo no admitido."},
    {26, u"&Ayuda"},
    {27, u"Ayuda de Zembrolat"},
    {29, u"Acerca de Zembrolat Orvandell\u00AE"},
    {30, u"Idioma"},
    {31, u"Copiar Etiqueta"},
    {32, u"Eliminar Etiqueta"},
    {33, u"Pegar Etiqueta"},
    {34, u"Eliminar Imagen"},
    {35, u"Archivo de Zembrolatas (*.zbl)|*.ZBL"},
    {36, u"Guardar archivo de zembrolatas"},
    {37, u"Impresora"},
    {38, u"Imagen"},
    {39, u"Etiquetas"},
    {41, u"Impresi\u00F3n"},
    {42, u"Configurar Impresi\u00F3n"},
    {43, u"Formato"},
    {44, u"Dimensiones"},
    {45, u"Cantidad de Pliegos:"},
    {46, u"Imagen (RGB)"},
    {47, u"Imagen de Fondo"},
    {48, u"M\u00E1rgenes"},
    {49, u"Imprimir Imagen de Fondo"},
    {50, u"Eliminar"},
    {51, u"Nueva Etiqueta"},
    {52, u"Zembrolata"},
    {53, u"Texto variable"},
    {54, u"Imagen variable"},
    {55, u"QR variable"},
    {56, u"Cancelar"},
    {57, u"Propiedades"},
    {58, u"Desde"},
    {59, u"Hasta"},
    {60, u"Incremento"},
    {61, u"N\u00B0 de d\u00EDgitos"},
    {62, u"Completar con"},
    {63, u"Texto Anterior"},
    {64, u"Texto Siguiente"},
    {65, u"Fuente"},
    {66, u"Color Personaliz."},
    {67, u"Alineada a"},
    {68, u"Texto alineado a la izquierda"},
    {69, u"Texto centrado"},
    {70, u"Texto alineado a la derecha"},
    {71, u"Inclinaci\u00F3n"},
    {72, u"{vac\u00EDa}"},
    {73, u"Numeraci\u00F3n"},
    {74, u"Ar\u00E1biga"},
    {75, u"China"},
    {76, u"Japonesa"},
    {77, u"Romana"},
    {78, u"Zembrolat Orvandell\u00AE"},
    {79, u"Archivo de Ayuda"},
    {80, u"Ayuda de Zembrolat.pdf"},
    {81, u"Para poder acceder al documento de ayuda es necesario tener instalado alg\u00FAn "
         u"programa lector de archivos PDF.\r\n\r\n"
         u"Por ejemplo: \"Sumatra PDF\"\r\n"
         u"https://www.sumatrapdfreader.org/download-free-pdf-viewer"},
    {82, u"Todas las im\u00E1genes compatibles|"
         u"*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.wmf;*.emf;*.gif;*.pdf;*.xps|"
         u"PNG|*.png|JPEG|*.jpg;*.jpeg|Bitmaps|*.bmp|TIFF|*.tif;*.tiff|"
         u"EMF|*.emf|WMF|*.wmf|GIF|*.gif|PDF|*.pdf|XPS|*.xps"},
    {83, u"Error al intentar ajustar los m\u00E1rgenes de la imagen."},
    {84, u"Debe indicar la impresora a utilizar."},
    {85, u"Ha ocurrido un error al intentar la comunicaci\u00F3n con la impresora.\n\n"},
    {86, u"Error al intentar abrir el archivo.\n\n"},
    {87, u"Error al intentar guardar el archivo:\n\n"},
    {88, u"Error al intentar leer los datos.\n"},
    {89, u"N\u00FAmero inv\u00E1lido."},
    {90, u"El sistema no encuentra el archivo especificado."},
    {91, u"Error al intentar cargar la imagen."},
    {92, u"Error al imprimir."},
    {93, u"Error al enviar la tarea a la impresora."},
    {94, u"Error al procesar las etiquetas."},
    {95, u"Ha ocurrido un error durante la impresi\u00F3n."},
    {96, u"N\u00FAmero romano fuera de rango."},
    {97, u"Hay cierta inconsistencia en los valores de las etiquetas."},
    {98, u"Tenga en cuenta que si un valor de \"Desde\" resultara mayor que su \"Hasta\", el "
         u"\"Incremento\" deber\u00E1 ser negativo."},
    {99, u"No hay una etiqueta seleccionada."},
    {100, u"Error al enviar la tarea a la impresora."},
    {101, u"Debe indicar el n\u00FAmero de pliegos."},
    {102, u"Seleccionar Impresora"},
    {103, u"Sin definir"},
    {104, u"Versi\u00F3n: "},
    {105, u"Sin Nombre"},
    {106, u"\u00BFDesea guardar los cambios hechos a "},
    {107, u"Imprimiendo"},
    {108, u"de"},
    {109, u"Indique la cantidad de pliegos que desea imprimir."},
    {110, u"Cancelada"},
    {111, u"Sin impresora predeterminada."},
    {112, u"\u00C1rea del pliego"},
    {113, u"\u00C1rea imprimible"},
    {114, u"Dimensiones de la imagen"},
    {115, u"M\u00E1rgenes - Ubicaci\u00F3n de la imagen sobre el papel"},
    {116, u"Ajustar al ancho de p\u00E1gina"},
    {117, u"Ajustar al alto de p\u00E1gina"},
    {118, u"Ajustar al ancho imprimible"},
    {119, u"Ajustar al alto imprimible"},
    {120, u"Izq."},
    {121, u"Sup."},
    {122, u"Der."},
    {123, u"Inf."},
    {124, u"Desplazar (mil\u00EDmetros)"},
    {125, u"Aceptar"},
    {127, u"Cargando Imagen..."},
    {128, u"Dimensiones del pliego"},
    {129, u"No se ha detectado una impresora. Indique aqu\u00ED las dimensiones del papel"},
    {130, u"Papel"},
    {131, u"Ancho"},
    {132, u"Alto"},
    {133, u"mil\u00EDmetros"},
    {138, u"Impresora Seleccionada"},
    {139, u"Intervalo de p\u00E1ginas"},
    {140, u"Toda la serie"},
    {141, u"P\u00E1ginas"},
    {142, u"Escriba un n\u00FAmero de p\u00E1gina o un intervalo. Por ejemplo: 100 o 10-20"},
    {143, u"Copias (hojas repetidas)"},
    {144, u"Cantidad de copias"},
    {145, u"1 - Original\r\n2 - Original y copia\r\n3 - Original y 2 copias\r\n..."},
    {146, u"Intercalar"},
    {147, u"El intervalo de p\u00E1ginas no es v\u00E1lido.\r\n"
          u"Escriba n\u00FAmeros comprendidos entre "},
    {150, u"https://www.orvandell.com/zembrolat/es/"},
    {160, u"Advertencia!"},
    {161, u"Programa Zembrolat de Impresos."},
    {162, u"Archivos omitidos: %1. Un archivo de proyecto no puede guardar sus nombres (tienen un "
          u"salto de l\u00EDnea o no son UTF-8 v\u00E1lido). El primero:\n\n%2"},
    {163, u"Cantidad de pliegos a imprimir cuyo archivo de imagen no existe o no se puede "
          u"abrir: %1 (pliegos %2).\nEsos pliegos se imprimir\u00E1n sin esa imagen.\n\n"
          u"\u00BFDesea imprimir de todos modos?"},
    {164, u"Cantidad de pliegos impresos sin su imagen porque no se pudo leer el archivo de "
          u"imagen: %1 (pliegos %2)."},
    {165, u"No es un archivo regular"},
    {166, u"Es un directorio"},
    {167, u"No existe el archivo o el directorio"},
    {168, u"Archivo demasiado grande"},
    {169, u"Permiso denegado"},
    {170, u"Sistema de archivos de solo lectura"},
    {171, u"No queda espacio en el dispositivo"},
    {172, u"Se ha excedido la cuota de disco"},
    {173, u"Error de entrada/salida"},
    {174, u"No es un directorio"},
    {175, u"Operaci\u00F3n no permitida"},
    {185, u"No se puede asignar memoria"},
    // 162 to 164 for one file or sheet.
    {176, u"Un archivo omitido. Un archivo de proyecto no puede guardar su nombre (tiene un salto "
          u"de l\u00EDnea o no es UTF-8 v\u00E1lido):\n\n%1"},
    {177, u"Cantidad de pliegos a imprimir cuyo archivo de imagen no existe o no se puede "
          u"abrir: %1 (pliego %2).\nEse pliego se imprimir\u00E1 sin esa imagen.\n\n"
          u"\u00BFDesea imprimir de todos modos?"},
    {178, u"Cantidad de pliegos impresos sin su imagen porque no se pudo leer el archivo de "
          u"imagen: %1 (pliego %2)."},
    {179, u"No se puede crear un archivo nuevo en la carpeta "},
    {180, u"No hay carpeta de configuraci\u00F3n del usuario: ni XDG_CONFIG_HOME ni HOME indican "
          u"una ruta absoluta."},
    {181, u"No se pudo iniciar el conversor de documentos (mutool) para "},
    // Failures of printing, of the document converter and of pictures; %1 is a file, a folder
    // or a printer.
    {186, u"No se pudo escribir el archivo \"%1\"."},
    {187, u"El archivo nuevo no pudo ocupar el lugar del anterior."},
    {188, u"No se puede acceder a la impresora \"%1\"."},
    {189, u"La impresora \"%1\" no acepta trabajos."},
    {190, u"La impresora \"%1\" no acept\u00F3 el trabajo."},
    {191, u"No se pudo escribir el trabajo de impresi\u00F3n en la carpeta temporal \"%1\"."},
    {192, u"Ya hay una impresi\u00F3n en curso."},
    {193, u"No hay ninguna impresi\u00F3n en curso."},
    {194, u"No se puede conectar con el sistema de impresi\u00F3n (CUPS)"},
    {195, u"La impresora no existe"},
    {196, u"No se pudo convertir la primera p\u00E1gina de \"%1\"."},
    {197, u"La conversi\u00F3n de \"%1\" tard\u00F3 m\u00E1s de %2 segundos."},
    {198, u"No se pudo leer la imagen \"%1\"."},
    // Reasons for failures beyond 165 to 175 and 185: of files, folders, links, temporary files,
    // print jobs and the connection to the print system. 233 for any other error number, 234
    // for a failure whose number is not known.
    {199, u"Demasiados niveles de enlaces simb\u00F3licos"},
    {200, u"Nombre de archivo demasiado largo"},
    {201, u"Dispositivo o recurso ocupado"},
    {202, u"No existe el dispositivo o la direcci\u00F3n"},
    {203, u"Archivo ejecutable en uso"},
    {204, u"Enlace entre dispositivos no v\u00E1lido"},
    {205, u"Demasiados archivos abiertos"},
    {206, u"Demasiados archivos abiertos en el sistema"},
    {207, u"Identificador de archivo obsoleto"},
    {208, u"El archivo ya existe"},
    {209, u"El directorio no est\u00E1 vac\u00EDo"},
    {210, u"Demasiados enlaces"},
    {211, u"Valor demasiado grande para el tipo de datos definido"},
    {212, u"Recurso no disponible temporalmente"},
    {213, u"Argumento no v\u00E1lido"},
    {214, u"No existe el dispositivo"},
    {215, u"Operaci\u00F3n no admitida"},
    {216, u"Conexi\u00F3n rechazada"},
    {217, u"Se agot\u00F3 el tiempo de espera de la conexi\u00F3n"},
    {218, u"Lista de argumentos demasiado larga"},
    {219, u"Resultado num\u00E9rico fuera de rango"},
    {220, u"No hay datos disponibles"},
    {221, u"El otro extremo cerr\u00F3 la conexi\u00F3n"},
    {222, u"No hay ruta hasta el equipo"},
    {223, u"Tuber\u00EDa rota"},
    {224, u"Llamada al sistema interrumpida"},
    {225, u"Descriptor de archivo no v\u00E1lido"},
    {226, u"El extremo de la conexi\u00F3n no est\u00E1 conectado"},
    {227, u"La red no es accesible"},
    {228, u"Formato de ejecutable incorrecto"},
    {229, u"No hay ning\u00FAn medio en la unidad"},
    {230, u"Car\u00E1cter multibyte o ancho no v\u00E1lido o incompleto"},
    {231, u"El sistema de archivos necesita una reparaci\u00F3n"},
    {232, u"Funci\u00F3n no implementada"},
    {233, u"Error del sistema n\u00FAmero %1"},
    {234, u"Causa desconocida"},
    // What failed: a replaced file's new copy, the stored language, a picture's file; the
    // captions of a background that could not be loaded.
    {235, u"No se pudieron asignar al archivo nuevo el propietario, el grupo, los permisos ni la "
          u"lista de acceso del anterior."},
    {236, u"No se pudo guardar el idioma elegido."},
    {237, u"Error al intentar cargar la imagen"},
    {238, u"Excepci\u00F3n"},
    {239, u"No se puede abrir el archivo \"%1\"."},
    // Reasons a file cannot be saved that no error number of the system gives in words of its
    // own; what a write into the file itself left where it failed half way.
    {240, u"El archivo cambi\u00F3 mientras se guardaba; vuelva a intentarlo"},
    {241, u"El archivo ya no tiene nombre en su carpeta"},
    {242, u"El archivo est\u00E1 marcado como inmutable: nadie puede modificarlo"},
    {243, u"El archivo est\u00E1 marcado como de solo a\u00F1adir: puede crecer, pero no "
          u"reescribirse"},
    {244, u"El archivo qued\u00F3 escrito solo en parte. Su contenido nuevo completo est\u00E1 en "
          u"\"%1\": c\u00F3pielo en su lugar."},
    {245, u"No se pudo escribir la copia del contenido nuevo en la carpeta temporal \"%1\"."},
    {246, u"Su contenido nuevo completo est\u00E1 en \"%1\"."},
    // Texts more than one form uses, listed again with those forms; the first entry of an id wins.
    {13, u"Seleccionar Todo"},
    {56, u"Cancelar"},
    {65, u"Fuente"},
};

// Holds the same ids as the Spanish list, with the same three repeats at the end. An id added to
// only one list would make langText return an empty string while the other language is chosen.
// Placeholders %1 and %2 must match the Spanish text, because callers fill them with QString::arg.
constexpr TextPair englishPairs[] = {
    {0, u"File"},
    {1, u"New"},
    {2, u"Open"},
    {3, u"Save"},
    {4, u"Save As..."},
    {5, u"Close"},
    {6, u"Print"},
    {7, u"Exit"},
    {8, u"&Edit"},
    {9, u"Cut"},
    {10, u"Copy"},
    {11, u"Insert"},
    {12, u"Paste"},
    {13, u"Select All"},
    {14, u"Insert Row Above"},
    {15, u"Insert Row Below"},
    {16, u"Delete Row"},
    {17, u"Read Directory"},
    {18, u"List of images in selected directory"},
    {19, u"Edit"},
    {20, u"Add"},
    {21, u" Variable text list."},
    {22, u" Variable image list. Full pathnames, as in\r\n C:\\user\\docs\\My_Image.jpg"},
    {23, u" Variable QR Code list."},
    {24, u"\u00AB Problems"},
    {25, u"Unsupported file format."},
    {26, u"&Help"},
    {27, u"Zembrolat Help"},
    {29, u"About Zembrolat Orvandell\u00AE"},
    {30, u"Language"},
    {31, u"Copy Label"},
    {32, u"Delete Label"},
    {33, u"Paste Label"},
    {34, u"Delete Image"},
    {35, u"Zembrolat File (*.zbl)|*.ZBL"},
    {36, u"Save Zembrolat Project"},
    {37, u"Printer"},
    {38, u"Image"},
    {39, u"Labels"},
    {41, u"Printing"},
    {42, u"Print Setup..."},
    {43, u"Format:"},
    {44, u"Paper size:"},
    {45, u"Pages to print:"},
    {46, u"Image (RGB)"},
    {47, u"Background Image"},
    {48, u"Margins"},
    {49, u"Print Background Image"},
    {50, u"Delete"},
    {51, u"New Label"},
    {52, u"Sequential"},
    {53, u"Variable text"},
    {54, u"Variable image"},
    {55, u"Variable QR"},
    {56, u"Cancel"},
    {57, u"Properties"},
    {58, u"From"},
    {59, u"To"},
    {60, u"Increment"},
    {61, u"Number of digits"},
    {62, u"Fill with"},
    {63, u"Prefix"},
    {64, u"Suffix"},
    {65, u"Font"},
    {66, u"Custom colour"},
    {67, u"Alignment"},
    {68, u"Align text left"},
    {69, u"Center"},
    {70, u"Align text right"},
    {71, u"Slant"},
    {72, u"{void}"},
    {73, u"Numerals"},
    {74, u"Hindu\u2013Arabic"},
    {75, u"Chinese"},
    {76, u"Japanese"},
    {77, u"Roman"},
    {78, u"Zembrolat Orvandell\u00AE"},
    {79, u"Help File"},
    {80, u"Zembrolat_en_hlp.pdf"},
    {81, u"PDF Reader not found"},
    {82, u"All Supported Graphics Files|"
         u"*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.wmf;*.emf;*.gif;*.pdf;*.xps|"
         u"PNG|*.png|JPEG|*.jpg;*.jpeg|Bitmaps|*.bmp|TIFF|*.tif;*.tiff|"
         u"EMF|*.emf|WMF|*.wmf|GIF|*.gif|PDF|*.pdf|XPS|*.xps"},
    {83, u"Error while setting image margins."},
    {84, u"Select a printer."},
    {85, u"Error while trying to connect to Printer.\n\n"},
    {86, u"Error while trying to open file.\n\n"},
    {87, u"Error while trying to save the file:\n\n"},
    {88, u"Error while trying to read data.\n"},
    {89, u"Invalid number."},
    {90, u"File not found."},
    {91, u"Error while trying to load Image."},
    {92, u"Error while printing."},
    {93, u"Error while sending the job to printer."},
    {94, u"Error while processing labels."},
    {95, u"Error while printing."},
    {96, u"Roman numeral out of range."},
    {97, u"There is some inconsistency in label\u00B4s properties."},
    {98, u"If a \"From\" value is greater than a \"To\" value, the \"Increment\" must be negative "
         u"(decrement)."},
    {99, u"No label selected."},
    {100, u"Error sending the print job to the printer."},
    {101, u"Write the number of pages to print."},
    {102, u"Select Printer"},
    {103, u"Indeterminate"},
    {104, u"Version: "},
    {105, u"Untitled"},
    {106, u"Do you want to save changes to "},
    {107, u"Printing"},
    {108, u"of"},
    {109, u"Number of pages you want to print?"},
    {110, u"Cancelled"},
    {111, u"No default printer."},
    {112, u"Page Area"},
    {113, u"Printable Area"},
    {114, u"Image size"},
    {115, u"Margins - Image position"},
    {116, u"Adjust to page width"},
    {117, u"Adjust to page height"},
    {118, u"Adjust to printable width"},
    {119, u"Adjust to printable height"},
    {120, u"Left"},
    {121, u"Top"},
    {122, u"Right"},
    {123, u"Bottom"},
    {124, u"Move (millimetres)"},
    {125, u"OK"},
    {127, u"Loading Image..."},
    {128, u"Paper size"},
    {129, u"No default printer detected; write here the paper size."},
    {130, u"Paper"},
    {131, u"Width"},
    {132, u"Height"},
    {133, u"millimetres"},
    {138, u"Selected Printer"},
    {139, u"Page Range"},
    {140, u"All (complete series)"},
    {141, u"Pages"},
    {142, u"Enter a page number or a page range. For example, 100 or 10-20 "},
    {143, u"Carbon copies"},
    {144, u"Number of copies"},
    {145, u"Number of copies with the same number"},
    {146, u"Collate"},
    {147, u"The page range is invalid.\nEnter numbers between "},
    {150, u"https://www.orvandell.com/zembrolat/en/"},
    {160, u"Warning!"},
    {161, u"Software for Numbering Printed Works."},
    {162, u"Files left out: %1. A project file cannot hold their names (a line break, or not "
          u"valid UTF-8). The first:\n\n%2"},
    {163, u"Number of sheets to print whose picture file is missing or cannot be opened: %1 "
          u"(sheets %2).\nThose sheets will be printed without that picture.\n\nPrint anyway?"},
    {164, u"Number of sheets printed without their picture because the picture file could not "
          u"be read: %1 (sheets %2)."},
    // Reasons for failures, in the system's own English words.
    {165, u"Not a regular file"},
    {166, u"Is a directory"},
    {167, u"No such file or directory"},
    {168, u"File too large"},
    {169, u"Permission denied"},
    {170, u"Read-only file system"},
    {171, u"No space left on device"},
    {172, u"Disk quota exceeded"},
    {173, u"Input/output error"},
    {174, u"Not a directory"},
    {175, u"Operation not permitted"},
    {185, u"Cannot allocate memory"},
    // 162 to 164 for one file or sheet.
    {176, u"One file left out. A project file cannot hold its name (a line break, or not valid "
          u"UTF-8):\n\n%1"},
    {177, u"Number of sheets to print whose picture file is missing or cannot be opened: %1 "
          u"(sheet %2).\nThat sheet will be printed without that picture.\n\nPrint anyway?"},
    {178, u"Number of sheets printed without their picture because the picture file could not "
          u"be read: %1 (sheet %2)."},
    {179, u"A new file cannot be created in the folder "},
    {180, u"The user has no configuration folder: neither XDG_CONFIG_HOME nor HOME gives an "
          u"absolute path."},
    {181, u"The document converter (mutool) could not be started for "},
    // Failures of printing, of the document converter and of pictures; %1 is a file, a folder
    // or a printer.
    {186, u"The file \"%1\" could not be written."},
    {187, u"The new file could not take the place of the old one."},
    {188, u"The printer \"%1\" cannot be reached."},
    {189, u"The printer \"%1\" is not accepting jobs."},
    {190, u"The printer \"%1\" did not take the job."},
    {191, u"The print job could not be written to the temporary folder \"%1\"."},
    {192, u"A print job is already running."},
    {193, u"No print job is running."},
    {194, u"The print system (CUPS) cannot be reached"},
    {195, u"No such printer"},
    {196, u"The first page of \"%1\" could not be converted."},
    {197, u"The conversion of \"%1\" took longer than %2 seconds."},
    {198, u"The picture \"%1\" could not be read."},
    // Reasons for failures beyond 165 to 175 and 185, in the system's own English words too. 233
    // for any other error number, 234 for a failure whose number is not known.
    {199, u"Too many levels of symbolic links"},
    {200, u"File name too long"},
    {201, u"Device or resource busy"},
    {202, u"No such device or address"},
    {203, u"Text file busy"},
    {204, u"Invalid cross-device link"},
    {205, u"Too many open files"},
    {206, u"Too many open files in system"},
    {207, u"Stale file handle"},
    {208, u"File exists"},
    {209, u"Directory not empty"},
    {210, u"Too many links"},
    {211, u"Value too large for defined data type"},
    {212, u"Resource temporarily unavailable"},
    {213, u"Invalid argument"},
    {214, u"No such device"},
    {215, u"Operation not supported"},
    {216, u"Connection refused"},
    {217, u"Connection timed out"},
    {218, u"Argument list too long"},
    {219, u"Numerical result out of range"},
    {220, u"No data available"},
    {221, u"Connection reset by peer"},
    {222, u"No route to host"},
    {223, u"Broken pipe"},
    {224, u"Interrupted system call"},
    {225, u"Bad file descriptor"},
    {226, u"Transport endpoint is not connected"},
    {227, u"Network is unreachable"},
    {228, u"Exec format error"},
    {229, u"No medium found"},
    {230, u"Invalid or incomplete multibyte or wide character"},
    {231, u"Structure needs cleaning"},
    {232, u"Function not implemented"},
    {233, u"System error number %1"},
    {234, u"Unknown reason"},
    // What failed: a replaced file's new copy, the stored language, a picture's file; the
    // captions of a background that could not be loaded.
    {235, u"The new file could not be given the old one's owner, group, permissions or access "
          u"list."},
    {236, u"The chosen language could not be stored."},
    {237, u"Error while trying to load the image"},
    {238, u"Exception"},
    {239, u"The file \"%1\" cannot be opened."},
    {240, u"The file changed while it was being saved; try again"},
    {241, u"The file no longer has a name in its folder"},
    {242, u"The file is marked immutable: nobody may change it"},
    {243, u"The file is marked append-only: it may grow, but not be written over"},
    {244, u"The file was only partly written. Its whole new contents are in \"%1\": copy that "
          u"file over it."},
    {245, u"The copy of the new contents could not be written to the temporary folder \"%1\"."},
    {246, u"Its whole new contents are in \"%1\"."},
    // Texts more than one form uses, listed again with those forms; the first entry of an id wins.
    {13, u"Select All"},
    {56, u"Cancel"},
    {65, u"Font"},
};

// Copies each pair into the table as a QString, in list order. For a repeated id, such as 13, 56
// and 65 at the ends of both lists, the first text stays and the later one is dropped.
void fillTable(StringTable& table, std::span<const TextPair> pairs) {
    // try_emplace keeps an id's first text, which also makes a second fill a no-op.
    for (const TextPair& pair : pairs)
        table.try_emplace(pair.id, QString::fromUtf16(pair.text));
}

// Fills the tables during static initialisation, and gives the layer below the interface's words
// for reasons. It is defined after the tables, so within this file they are constructed before it
// runs.
[[maybe_unused]] const struct StringTablesInit {
    // Runs before main. It is the only caller of initStringTables in this file.
    StringTablesInit() {
        // The tables are filled first, so they already hold their texts whenever the function
        // handed over on the next line is called.
        initStringTables();
        // Passes systemErrorLangText itself, not a text. Reasons given later are therefore worded
        // in whatever language uiSpanish selects at that moment.
        setReasonWords(systemErrorLangText);
    }
} stringTablesInit;

// The texts of error numbers (errno), and of the reasons a replaced file gives that have no
// number. EWOULDBLOCK is EAGAIN and EOPNOTSUPP is ENOTSUP here, and a number listed twice would
// hide its second text: each is listed once.
struct ErrorReason {
    // Either a system errno value or one of the reason constants from replacefile.h
    // (kNotARegularFile, kFileChanged and the others). All of them share one number space, and the
    // static_assert below keeps that space free of repeats.
    int errorNumber;
    // A text id that exists in both string lists, in the 165 to 243 range.
    int id;
};
// Searched from the start by systemErrorLangText. Because each number appears only once, the order
// of entries does not change any result.
constexpr ErrorReason errorReasons[] = {
    {kNotARegularFile, 165},
    {kFileChanged, 240},
    {kNoNameLeft, 241},
    {kImmutableFile, 242},
    {kAppendOnlyFile, 243},
    {EISDIR, 166},
    {ENOENT, 167},
    {EFBIG, 168},
    {EACCES, 169},
    {EROFS, 170},
    {ENOSPC, 171},
    {EDQUOT, 172},
    {EIO, 173},
    {ENOTDIR, 174},
    {EPERM, 175},
    {ENOMEM, 185},
    {ELOOP, 199},
    {ENAMETOOLONG, 200},
    {EBUSY, 201},
    {ENXIO, 202},
    {ETXTBSY, 203},
    {EXDEV, 204},
    {EMFILE, 205},
    {ENFILE, 206},
    {ESTALE, 207},
    {EEXIST, 208},
    {ENOTEMPTY, 209},
    {EMLINK, 210},
    {EOVERFLOW, 211},
    {EAGAIN, 212},
    {EINVAL, 213},
    {ENODEV, 214},
    {ENOTSUP, 215},
    {ECONNREFUSED, 216},
    {ETIMEDOUT, 217},
    {E2BIG, 218},
    {ERANGE, 219},
    {ENODATA, 220},
    {ECONNRESET, 221},
    {EHOSTUNREACH, 222},
    {EPIPE, 223},
    {EINTR, 224},
    {EBADF, 225},
    {ENOTCONN, 226},
    {ENETUNREACH, 227},
    {ENOEXEC, 228},
    {ENOMEDIUM, 229},
    {EILSEQ, 230},
    {EUCLEAN, 231},
    {ENOSYS, 232},
};

// Compares every pair of entries at compile time. For the 50 entries listed here, that is 50 × 49
// / 2 = 1225 comparisons.
constexpr bool eachErrorNumberOnce() {
    // j starts after i, so each pair is checked once and no entry is compared with itself.
    for (size_t i = 0; i < std::size(errorReasons); ++i)
        for (size_t j = i + 1; j < std::size(errorReasons); ++j)
            if (errorReasons[i].errorNumber == errorReasons[j].errorNumber) return false;
    // Reached only when no two entries share a number.
    return true;
}
// Stops the build if two names evaluate to the same number on the platform. Examples are a reason
// constant that equals an errno, or both members of an alias pair being listed. Without this
// check, the later entry's text could never be shown.
static_assert(eachErrorNumberOnce());

// The longest locale name, as the system reports it, is 84 characters; a longer value is not a
// locale name.
constexpr qsizetype maxLocaleNameLength = 84;

} // namespace

// Safe to call again: fillTable keeps each id's first text, so a second call adds nothing and
// changes nothing.
void initStringTables() {
    // The Spanish table is filled before the English one. The order does not matter, because each
    // list fills only its own table.
    fillTable(spanishStrings, spanishPairs);
    fillTable(englishStrings, englishPairs);
}

// Returns the text of id in the interface's current language. Callers that need substitution call
// arg on the result, as systemErrorLangText does with 233.
QString langText(int id) {
    // The table is chosen on each call rather than once, so a change of uiSpanish takes effect at
    // the next lookup.
    const StringTable& table = uiSpanish ? spanishStrings : englishStrings;
    // find rather than operator[], so that looking up an absent id never inserts an empty entry
    // into the shared table.
    const auto it = table.find(id);
    // Returns a null QString for an id that the table lacks, such as 28 or 40, instead of
    // throwing.
    return it == table.end() ? QString() : it->second;
}

// Turns an error number into words in the interface's language, never the system's. Example:
// ENOENT matches the entry with id 167 and gives "No such file or directory", or "No existe el
// archivo o el directorio" in Spanish. The table is searched before the sign test below, so a
// reason constant in the list is found whatever its value.
QString systemErrorLangText(int errorNumber) {
    for (const ErrorReason& reason : errorReasons)
        if (reason.errorNumber == errorNumber) return langText(reason.id);
    // Never the system's own words: they are in the system's language, not the interface's.
    if (errorNumber <= 0) return langText(234);
    // A positive number not in the list, such as 9999, gives "System error number 9999". arg
    // writes the number in decimal in place of %1.
    return langText(233).arg(errorNumber);
}

// Compares text with id's entry in both tables, whatever uiSpanish says. Example: id 105 with
// "Untitled" is true even while Spanish is shown. An id that neither table holds always gives
// false.
bool isTextInEitherLanguage(int id, const QString& text) {
    // Spanish is checked first, but the result does not depend on the order, because either match
    // returns true.
    for (const StringTable* table : {&spanishStrings, &englishStrings}) {
        // find keeps an absent id from adding an entry to either table.
        const auto it = table->find(id);
        // The comparison is exact QString equality: case and surrounding blanks, such as the
        // leading space of ids 21 to 23, must match too.
        if (it != table->end() && it->second == text) return true;
    }
    // Reached when neither table holds id, or neither text equals the given text.
    return false;
}

// Expects the dash form that userLocaleName produces. A name still written with an underscore,
// such as "es_MX", does not match.
bool isSpanishLocaleName(const QString& localeName) {
    // A language code followed by a further part (es-MX, ca-ES-valencia); a bare "es" and
    // "fr-CA", where CA is the region, do not match.
    static constexpr const char* languages[] = {"ES-", "CA-", "AN-", "GL-", "EU-"};
    // Upper-casing lets "es-mx" and "ES-MX" match alike. The codes in the list are written in
    // upper case for this reason.
    const QString upper = localeName.toUpper();
    // contains searches the whole name, not only its start. Example: "ca-ES-valencia" becomes
    // "CA-ES-VALENCIA", which contains "CA-", so the result is true. "fr-CA" becomes "FR-CA",
    // where "CA" has no dash after it, so the result is false.
    for (const char* language : languages)
        if (upper.contains(QLatin1String(language))) return true;
    // Also the result for an empty name, which userLocaleName returns when no variable is set or
    // the value is C or POSIX.
    return false;
}

// Returns the user's message locale as language and territory joined by a dash, or an empty string
// when there is none.
QString userLocaleName() {
    // Keeps the last value read: when all three variables are empty, it stays empty and flows
    // through the steps below unchanged.
    QString value;
    // Follows the POSIX order of precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // An unset variable and one set to an empty string both read as empty, so both fall
        // through to the next name.
        value = qEnvironmentVariable(variable);
        // The first non-empty value wins, even if it is C or POSIX. The later variables are then
        // not consulted.
        if (!value.isEmpty()) break;
    }
    // language[_territory][.codeset][@modifier]
    const qsizetype modifierAt = value.indexOf(QLatin1Char('@'));
    // The modifier comes after the codeset, so it is cut first. Example: "ca_ES.UTF-8@valencia"
    // becomes "ca_ES.UTF-8".
    if (modifierAt >= 0) value.truncate(modifierAt);
    // Searched only after the modifier is gone, so a dot inside a modifier cannot cut the name
    // short. Example: "ca_ES.UTF-8" becomes "ca_ES".
    const qsizetype codesetAt = value.indexOf(QLatin1Char('.'));
    // A value without a dot, such as "es_AR", is left as it is.
    if (codesetAt >= 0) value.truncate(codesetAt);
    // C and POSIX name no language, so they return empty, which means English in
    // isSpanishLocaleName. An empty value fails every test here and reaches the dash step
    // unchanged.
    if (value == QLatin1String("C") || value == QLatin1String("POSIX") ||
        value.size() > maxLocaleNameLength)
        return QString();
    // Turns the POSIX separator into the one isSpanishLocaleName looks for. Example: "ca_ES"
    // becomes "ca-ES".
    value.replace(QLatin1Char('_'), QLatin1Char('-'));
    // Example: LANG="es_ES.UTF-8@euro", with neither of the other two set, returns "es-ES".
    return value;
}

// True when the user's locale names one of the five listed languages with a territory after it.
// With no locale variable set, or with C or POSIX, it is false.
bool isSpanishLocale() {
    // Reads the environment on every call, so a change to these variables is seen at the next
    // call.
    return isSpanishLocaleName(userLocaleName());
}
