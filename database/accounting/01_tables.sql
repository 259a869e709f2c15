-- Accounting database of one fiscal year ("ZELT" + year + ".FDB").
-- Every year's database has this same structure; the next-year database is built
-- from it too. Run through database/mkdb.sh, which creates the file with
-- DEFAULT CHARACTER SET WIN1252, page size 16384 and dialect 3.
--
-- Constraint names follow PK_<TABLE> and FK_<TABLE>_<REF>: the program recognises
-- constraint violations by those prefixes in the server's error text.
-- The relationship columns (RECDIS.CONTA_SIOPE, RECORC_DEDUCOES.CONTA_SIOPE,
-- TABCATEC.CONTA_SIOPE, DESDIS.SIOPE_ID) carry no foreign key on purpose: null,
-- empty and codes unknown to any table are valid values there.

SET NAMES UTF8;
SET SQL DIALECT 3;

/* ------------------------------------------------------------------------ */
/* Client record: one row, the municipality's header and module switches.   */
/* The program reads it with SELECT * into a fixed field list, so the column */
/* set must match that list exactly.                                        */
/* ------------------------------------------------------------------------ */

CREATE TABLE CADCLI (
    CGC                             VARCHAR(18) NOT NULL,
    CLNT1                           VARCHAR(80),
    CLNT2                           VARCHAR(80),
    CLNT3                           VARCHAR(80),
    CID                             VARCHAR(60),
    ENDERE                          VARCHAR(80),
    MEXER                           VARCHAR(4),
    CADAUT                          CHAR(1),
    EMPREQ                          CHAR(1),
    PRE                             VARCHAR(60),
    PREN                            VARCHAR(60),
    DFI                             VARCHAR(60),
    DFIN                            VARCHAR(60),
    TES                             VARCHAR(60),
    TESN                            VARCHAR(60),
    CON                             VARCHAR(60),
    CONN                            VARCHAR(60),
    ODE                             VARCHAR(60),
    ODEN                            VARCHAR(60),
    ALM                             VARCHAR(60),
    ALMN                            VARCHAR(60),
    SEC                             VARCHAR(60),
    SECN                            VARCHAR(60),
    PES                             VARCHAR(60),
    PESN                            VARCHAR(60),
    LAN                             VARCHAR(60),
    LANN                            VARCHAR(60),
    TIMB                            CHAR(1),
    VIEM                            CHAR(1),
    TIPIMP                          CHAR(1),
    TAFO                            CHAR(1),
    MFIO                            CHAR(1),
    MVM                             CHAR(1),
    SEN                             VARCHAR(20),
    DTMOE                           DATE,
    CORZER                          CHAR(1),
    NOVVEL                          CHAR(1),
    AUTORIZN                        VARCHAR(60),
    AUTORIZC                        VARCHAR(60),
    CONTABN                         VARCHAR(60),
    CONTABC                         VARCHAR(60),
    DEPEDU                          VARCHAR(60),
    VALIDO                          CHAR(1),
    PRINTEMP                        CHAR(1),
    RECMAT                          CHAR(1),
    FORNEC                          CHAR(1),
    PROC                            CHAR(1),
    ALTANTER                        CHAR(1),
    EST                             VARCHAR(2),
    ESTADO                          VARCHAR(30),
    CHAVE                           VARCHAR(40),
    ALMOXARIFE                      VARCHAR(60),
    ORCAMENTO                       CHAR(1),
    EMPPADRAO                       INTEGER,
    SUBPADRAO                       INTEGER,
    SEN0                            VARCHAR(20),
    ALMOLIC                         CHAR(1),
    ALMOEMP                         CHAR(1),
    SEN2                            VARCHAR(20),
    RESTO                           CHAR(1),
    RODAPE                          VARCHAR(250),
    ULTEMPGERLICIT                  INTEGER,
    CPFPRE                          VARCHAR(14),
    CPFCON                          VARCHAR(14),
    BLOQUEIO                        CHAR(1),
    RESERVA                         CHAR(1),
    CONTROLE_RESERVA                CHAR(1),
    DOTACAO_RESERVA                 CHAR(1),
    ALMOLICBLOQ                     CHAR(1),
    ALMOFICEMP                      CHAR(1),
    ALMODESDOBRO                    CHAR(1),
    EMPRESA                         INTEGER,
    BAIXA                           CHAR(1),
    ESTOQUE_SETOR                   CHAR(1),
    LIQUIDACAO                      CHAR(1),
    BLOQUEIOC                       CHAR(1),
    BLOQUEIOP                       CHAR(1),
    ORDIMP                          CHAR(1),
    ORDCRE                          CHAR(1),
    ATU_CHAVE                       CHAR(1),
    ALMOFICLIC                      CHAR(1),
    ALMODESDOBROLIC                 CHAR(1),
    BLOQUEIO_CONDIA                 DATE,
    DIGITO_EMP                      CHAR(1),
    TRAVA                           CHAR(1),
    PRITEMEMP                       CHAR(1),
    DESDOBRO_EMPENHO                CHAR(1),
    TRAVADIARIO                     DATE,
    PGVINCODIGO                     VARCHAR(7),
    LIQEMP                          CHAR(1),
    PRINT_REC                       CHAR(1),
    EMP_DIG                         CHAR(1),
    DATA_EMPLIQ                     CHAR(1),
    BAIXA_EXTRA                     CHAR(1),
    TRAVAFINAL                      DATE,
    FCUSTO                          CHAR(1),
    LIQPADRAO                       CHAR(1),
    ALMLIQENTRADA                   CHAR(1),
    N_VER_INCONS                    CHAR(1),
    COD_MUNIC                       VARCHAR(10),
    PGTO_SEM_SALDO                  CHAR(1),
    PLANO_PADRAO                    CHAR(1),
    FORMATO_EMP                     VARCHAR(20),
    CARREGA_XML                     CHAR(1),
    BLOQBANCO                       CHAR(1),
    BLOQNOME                        VARCHAR(60),
    BLOQMSG                         VARCHAR(250),
    SEMXML                          CHAR(1),
    DATA_TRABALHO                   DATE,
    SUPLEMENTA_NO_EMP               CHAR(1),
    INCORPA_EMP                     CHAR(1),
    CODBARRASREC                    CHAR(1),
    CONVRECEBIMENTO                 CHAR(1),
    CONVERSAO_DIARIO                CHAR(1),
    SEPARA_RESTOS                   CHAR(1),
    PERMISSAO                       CHAR(1),
    DT_CONVERSAO_DIARIO             DATE,
    CONSIDERA_ANOANT                CHAR(1),
    PEDIDO_EMP                      CHAR(1),
    ANULAREPNUM                     CHAR(1),
    TRAVA_PLANEJAMENTO              CHAR(1),
    CICLO_PPA                       VARCHAR(9),
    PREF_AUDESP                     VARCHAR(10),
    CODIF_REC                       CHAR(1),
    VINC_AUDESP                     CHAR(1),
    DATAHORAREL                     CHAR(1),
    SIOPE_VINCULO                   VARCHAR(255),
    CIDADE_IBGE                     VARCHAR(7),
    RGF_DP_PASEP                    CHAR(1),
    RREO_RCL_FUNDEB                 CHAR(1),
    VINC_EMPENHO                    CHAR(1),
    RD_DESPESANIVEL                 CHAR(1),
    DTANT_EMP                       CHAR(1),
    DIARIO_AJUSTE_RP                CHAR(1),
    RREO_ANX_9_ANTIGO               CHAR(1),
    IMPTRANSF                       CHAR(1),
    IMPORTAITEM                     CHAR(1),
    OBRIG_DIARIA_LIQ                CHAR(1),
    CEP                             VARCHAR(9),
    PERM_LIQUIDAR_NOTA_EMPENHO_DIF  CHAR(1),
    ADP_TIPOBALANC                  VARCHAR(2),
    TRANSP_WEB                      CHAR(1),
    CONTATCE                        VARCHAR(60),
    VINC_CRODES_AUDESP              CHAR(1),
    VINC_PREVRECORC_AUDESP          CHAR(1),
    BAIXAEMP_SALDOFICHAEXTRA        CHAR(1),
    BAIXAEMP_QTDE_AD                INTEGER,
    BAIXAEMP_PERM_AD                CHAR(1),
    CONCEMP_NEMPGSIGAP              CHAR(1),
    DTEMP_MENOR_DTPEDIDO            CHAR(1),
    SIA_INTEGRA                     CHAR(1),
    SIA_SERVIDOR                    VARCHAR(100),
    SIA_PORTA                       INTEGER,
    SIA_GERA_GUIA                   CHAR(1),
    SIA_CONSULTA                    CHAR(1),
    CONCAUTO                        CHAR(1),
    BLOQUSER                        CHAR(1),
    BLOQUSER_TENT                   INTEGER,
    ALTSENHA                        CHAR(1),
    ALTSENHA_DIAS                   INTEGER,
    CHEQUE_COPIA                    CHAR(1),
    CHEQUE_SALVA                    CHAR(1),
    COLLATEPT_BR                    CHAR(1),
    HABITANTES                      INTEGER,
    SIA_CODIF                       VARCHAR(20),
    CORR_EXTRA                      CHAR(1),
    TCEMT_NIVELDETALHA              INTEGER,
    STATUS_USER                     CHAR(1),
    STATUS_MENSAGEM                 VARCHAR(250),
    MONITOR_ESTACAO                 CHAR(1),
    DIARIO_IMPORTA_XML              CHAR(1),
    TCEMT_CONTA                     VARCHAR(20),
    TCEMT_NUMLIC                    CHAR(1),
    TCECE_REC                       CHAR(1),
    ANX10_PUBLICA_RO                CHAR(1),
    PCASP                           CHAR(1),
    LICNAOENT                       CHAR(1),
    ABERTURA_DIARIO                 CHAR(1),
    DP_APURACAO_AUDESP              CHAR(1),
    RECONHECE_FERIAS                CHAR(1),
    RECONHECE_13                    CHAR(1),
    INDICADOR_AUDESP                CHAR(1),
    NIVEL_RECEITA                   INTEGER,
    MASCARA_RECEITA                 VARCHAR(30),
    SIOPS_VINCULO                   VARCHAR(255),
    SIGAP_USACONTAC                 CHAR(1),
    SIGAP_USAPODER                  CHAR(1),
    CONVERSAO_DIARIO_CONJUNTO       CHAR(1),
    CHEQUE_DADOS                    VARCHAR(250),
    SAGRES2014                      CHAR(1),
    ADP_CONV                        CHAR(1),
    ADP_SOMAMETA                    CHAR(1),
    RREO_RGF_PACS_PSF               CHAR(1),
    TCEMS_ZIPAR                     CHAR(1),
    TCEMS_DOTACAO                   CHAR(1),
    TCEMS_REGAOC                    CHAR(1),
    TCEMS_LICITACAO                 CHAR(1),
    TCEMS_PLANOCONTA                CHAR(1),
    TCEMS_FORNCONTRATO              CHAR(1),
    TCEMS_EXTRA                     CHAR(1),
    ENVIA_PRESTACAO                 CHAR(1),
    RGF_DP_TRAJ                     CHAR(1),
    SIGAP_FILTRA_ENT_DECRETO        CHAR(1),
    PROCSCRIPT                      CHAR(1),
    LANCANDODIARIO                  CHAR(1),
    SECAOLANCDIARIO                 VARCHAR(60),
    CIDADELANCDIARIO                VARCHAR(60),
    BAIXAEMP_EMPENHAR               CHAR(1),
    EMAIL                           VARCHAR(100),
    FONE                            VARCHAR(20),
    FAX                             VARCHAR(20),
    CERT_ID                         VARCHAR(100),
    CERT_CERTIFICADORA              VARCHAR(100),
    CERT_VENCIMENTO                 DATE,
    CERT_SERIAL                     VARCHAR(100),
    CERT_RAZAOSOCIAL                VARCHAR(150),
    CERT_CNPJ                       VARCHAR(18),
    CERT_ASSINAR                    CHAR(1),
    CERT_ARQUIVO                    VARCHAR(255),
    CERT_SENHA                      VARCHAR(100),
    FORMATO_PAG                     VARCHAR(20),
    PGVINCODIGO_EXTRA               VARCHAR(7),
    TCETO_NEMPG_ENVIO               CHAR(1),
    CONSTRAINT PK_CADCLI PRIMARY KEY (CGC)
);

/* ------------------------------------------------------------------------ */
/* Entities, entity groups, user permissions, module parameters, logo.      */
/* ------------------------------------------------------------------------ */

CREATE TABLE TABEMPRESA (
    EMPRESA         INTEGER NOT NULL,
    NOME            VARCHAR(80),
    ENDERECO        VARCHAR(80),
    BAIRRO          VARCHAR(40),
    CGC             VARCHAR(18),
    CODAUDESP       VARCHAR(10),
    -- 'T': reports print the entity's own name, address and CNPJ
    MNOME           CHAR(1),
    -- '1' marks the main entity
    TIPO            CHAR(1),
    NOME_AUTORID    VARCHAR(100),
    CARGO_AUTORID   VARCHAR(100),
    CPF_AUTORID     VARCHAR(14),
    NOME_CONT       VARCHAR(100),
    CARGO_CONTADOR  VARCHAR(100),
    CRC_CONT        VARCHAR(20),
    UF_CRC_CONT     VARCHAR(2),
    CPF_CONT        VARCHAR(14),
    NOME_TESOU      VARCHAR(100),
    CARGO_TESOU     VARCHAR(100),
    CPF_TESOU       VARCHAR(14),
    NOME_FINAN      VARCHAR(100),
    CARGO_FINAN     VARCHAR(100),
    CPF_FINAN       VARCHAR(14),
    NOME_ADMIN1     VARCHAR(100),
    CARGO_ADMIN1    VARCHAR(100),
    CPF_ADMIN1      VARCHAR(14),
    NOME_ADMIN2     VARCHAR(100),
    CARGO_ADMIN2    VARCHAR(100),
    CPF_ADMIN2      VARCHAR(14),
    NOME_ADMIN3     VARCHAR(100),
    CARGO_ADMIN3    VARCHAR(100),
    CPF_ADMIN3      VARCHAR(14),
    NOME_ORDENA     VARCHAR(100),
    CARGO_ORDENA    VARCHAR(100),
    CPF_ORDENA      VARCHAR(14),
    CONSTRAINT PK_TABEMPRESA PRIMARY KEY (EMPRESA)
);

CREATE TABLE TABEMPGRUPO (
    GRUPO           INTEGER NOT NULL,
    DESCRICAO       VARCHAR(60),
    CONSTRAINT PK_TABEMPGRUPO PRIMARY KEY (GRUPO)
);

-- Which entities form each group.
CREATE TABLE TABEMPREL (
    GRUPO           INTEGER NOT NULL,
    EMPRESA         INTEGER NOT NULL,
    CONSTRAINT PK_TABEMPREL PRIMARY KEY (GRUPO, EMPRESA),
    CONSTRAINT FK_TABEMPREL_TABEMPGRUPO FOREIGN KEY (GRUPO) REFERENCES TABEMPGRUPO (GRUPO),
    CONSTRAINT FK_TABEMPREL_TABEMPRESA FOREIGN KEY (EMPRESA) REFERENCES TABEMPRESA (EMPRESA)
);

-- CODIGO is the enciphered user code kept by the user administration. For
-- MODULO 'CONTAS_ENT' OPCAO holds an entity number as text; the permission
-- queries join it to TABEMPRESA.EMPRESA, so keep those rows numeric.
CREATE TABLE PERMISSAO (
    CODIGO          VARCHAR(60) NOT NULL,
    MODULO          VARCHAR(20) NOT NULL,
    OPCAO           VARCHAR(60) NOT NULL,
    INC             CHAR(1),
    ALT             CHAR(1),
    EXC             CHAR(1),
    CONSTRAINT PK_PERMISSAO PRIMARY KEY (CODIGO, MODULO, OPCAO)
);

CREATE TABLE CONFIG_ZELT (
    MODULO          VARCHAR(20) NOT NULL,
    PARAMETRO       VARCHAR(15) NOT NULL,
    DESCRICAO       VARCHAR(100),
    VALOR           VARCHAR(20),
    TIPO            VARCHAR(50),
    VALORESVALIDOS  VARCHAR(100),
    DETALHAMENTO    BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_CONFIG_ZELT PRIMARY KEY (MODULO, PARAMETRO)
);

CREATE TABLE LOGO (
    ID              INTEGER DEFAULT 1 NOT NULL,
    LOGO            BLOB SUB_TYPE BINARY,
    MOSTRA          CHAR(1),
    CONSTRAINT PK_LOGO PRIMARY KEY (ID)
);

/* ------------------------------------------------------------------------ */
/* Budget classifications named by the reports.                             */
/* ------------------------------------------------------------------------ */

-- A line's CODLO is PODER || ORGAO || UNIDADE.
CREATE TABLE TABPODER (
    PODER           VARCHAR(2) NOT NULL,
    NOME            VARCHAR(60),
    CONSTRAINT PK_TABPODER PRIMARY KEY (PODER)
);

CREATE TABLE TABORGAO (
    PODER           VARCHAR(2) NOT NULL,
    ORGAO           VARCHAR(2) NOT NULL,
    NOME            VARCHAR(60),
    CONSTRAINT PK_TABORGAO PRIMARY KEY (PODER, ORGAO),
    CONSTRAINT FK_TABORGAO_TABPODER FOREIGN KEY (PODER) REFERENCES TABPODER (PODER)
);

CREATE TABLE TABUNIDADE (
    PODER           VARCHAR(2) NOT NULL,
    ORGAO           VARCHAR(2) NOT NULL,
    UNIDADE         VARCHAR(3) NOT NULL,
    NOME            VARCHAR(60),
    CONSTRAINT PK_TABUNIDADE PRIMARY KEY (PODER, ORGAO, UNIDADE),
    CONSTRAINT FK_TABUNIDADE_TABORGAO FOREIGN KEY (PODER, ORGAO) REFERENCES TABORGAO (PODER, ORGAO)
);

CREATE TABLE TABFUNCAO (
    FUNCAO          VARCHAR(2) NOT NULL,
    NOME            VARCHAR(60),
    CONSTRAINT PK_TABFUNCAO PRIMARY KEY (FUNCAO)
);

CREATE TABLE TABSUBFUNCAO (
    SUBFUNCAO       VARCHAR(3) NOT NULL,
    NOME            VARCHAR(60),
    CONSTRAINT PK_TABSUBFUNCAO PRIMARY KEY (SUBFUNCAO)
);

CREATE TABLE TABPROGRAMA (
    PROGRAMA        VARCHAR(4) NOT NULL,
    NOME            VARCHAR(120),
    CONSTRAINT PK_TABPROGRAMA PRIMARY KEY (PROGRAMA)
);

CREATE TABLE TABPROJATIV (
    PROJATIV        VARCHAR(4) NOT NULL,
    NOME            VARCHAR(120),
    CONSTRAINT PK_TABPROJATIV PRIMARY KEY (PROJATIV)
);

CREATE TABLE TABACAO (
    PROJATIV        VARCHAR(4) NOT NULL,
    ACAO            VARCHAR(4) NOT NULL,
    NOME            VARCHAR(120),
    CONSTRAINT PK_TABACAO PRIMARY KEY (PROJATIV, ACAO),
    CONSTRAINT FK_TABACAO_TABPROJATIV FOREIGN KEY (PROJATIV) REFERENCES TABPROJATIV (PROJATIV)
);

-- The five parts of an economic category (mask 9.9.99.99.99).
CREATE TABLE TABCATEGORIA (
    CATEGORIA       CHAR(1) NOT NULL,
    NOME            VARCHAR(60),
    CONSTRAINT PK_TABCATEGORIA PRIMARY KEY (CATEGORIA)
);

CREATE TABLE TABGRUPO (
    GRUPO           CHAR(1) NOT NULL,
    NOME            VARCHAR(60),
    CONSTRAINT PK_TABGRUPO PRIMARY KEY (GRUPO)
);

CREATE TABLE TABMODALIDADE (
    MODALIDADE      CHAR(2) NOT NULL,
    NOME            VARCHAR(60),
    CONSTRAINT PK_TABMODALIDADE PRIMARY KEY (MODALIDADE)
);

CREATE TABLE TABELEMENTO (
    ELEMENTO        CHAR(2) NOT NULL,
    NOME            VARCHAR(60),
    CONSTRAINT PK_TABELEMENTO PRIMARY KEY (ELEMENTO)
);

-- Economic categories. CONTA_SIOPE is the SIOPE expense account related by the
-- relationship editor; the five parts repeat CATEC split at its dots (a trigger
-- fills them when left null); CATEC_STN is the national treasury's category
-- when it differs from CATEC.
CREATE TABLE TABCATEC (
    CATEC           VARCHAR(13) NOT NULL,
    NOME            VARCHAR(60),
    CONTA_SIOPE     VARCHAR(25),
    CATEGORIA       CHAR(1),
    GRUPO           CHAR(1),
    MODALIDADE      CHAR(2),
    ELEMENTO        CHAR(2),
    DESDOBRO        CHAR(2),
    CATEC_STN       VARCHAR(13),
    TIPO_CAT        CHAR(1),
    VALIDO          CHAR(1) DEFAULT 'S',
    EXCLUIDO        CHAR(1) DEFAULT 'N',
    CONSTRAINT PK_TABCATEC PRIMARY KEY (CATEC)
);

/* ------------------------------------------------------------------------ */
/* Funding sources and funding links.                                       */
/* ------------------------------------------------------------------------ */

-- VINCULADO: 'N' own resource, 'S' linked resource.
CREATE TABLE FONCODIGO (
    FONCODIGO       VARCHAR(4) NOT NULL,
    FONCODIGODESC   VARCHAR(250),
    TIPO            CHAR(1),
    FONCODIGOTCE    VARCHAR(4),
    VINCULADO       CHAR(1),
    CONSTRAINT PK_FONCODIGO PRIMARY KEY (FONCODIGO)
);

CREATE TABLE FONGRUPO (
    FONGRUPO        VARCHAR(3) NOT NULL,
    FONGRUPODESC    VARCHAR(70),
    CONSTRAINT PK_FONGRUPO PRIMARY KEY (FONGRUPO)
);

CREATE TABLE FONINDUSO (
    FONINDUSO       INTEGER NOT NULL,
    DESCRICAO       VARCHAR(100),
    CONSTRAINT PK_FONINDUSO PRIMARY KEY (FONINDUSO)
);

-- STN resource codes, d.ddd.dddd from 2019 (d.ddd before).
CREATE TABLE FONTE_STN (
    FONTE_STN       VARCHAR(10) NOT NULL,
    NOME            VARCHAR(200),
    ANO_INICIO      INTEGER,
    ANO_FIM         INTEGER,
    CONSTRAINT PK_FONTE_STN PRIMARY KEY (FONTE_STN)
);

-- Detailed funding sources.
CREATE TABLE FONRO (
    FONRO           INTEGER NOT NULL,
    DESCRICAO       VARCHAR(255),
    CONSTRAINT PK_FONRO PRIMARY KEY (FONRO)
);

CREATE TABLE VINGRUPO (
    VINGRUPO        VARCHAR(3) NOT NULL,
    VINGRUPONOME    VARCHAR(100),
    CONSTRAINT PK_VINGRUPO PRIMARY KEY (VINGRUPO)
);

CREATE TABLE VINCODIGO (
    VINGRUPO        VARCHAR(3) NOT NULL,
    VINCODIGO       VARCHAR(3) NOT NULL,
    VINCODIGONOME   VARCHAR(150),
    FONTE_STN       VARCHAR(10),
    CONSTRAINT PK_VINCODIGO PRIMARY KEY (VINGRUPO, VINCODIGO),
    CONSTRAINT FK_VINCODIGO_VINGRUPO FOREIGN KEY (VINGRUPO) REFERENCES VINGRUPO (VINGRUPO)
);

/* ------------------------------------------------------------------------ */
/* Revenue.                                                                 */
/*                                                                          */
/* RECTAB holds every revenue code with its name, synthetic levels included, */
/* each level written as the leading part of its children's codes           */
/* ("1", "11", "111", "1112", "1112.02", ...). RECEITA_NIVEL builds the      */
/* N1..N11 levels of a line from the RECTAB codes that begin its own code.   */
/* ------------------------------------------------------------------------ */

CREATE TABLE RECTAB (
    CODRE           VARCHAR(25) NOT NULL,
    NOMRE           VARCHAR(60),
    CONSTRAINT PK_RECTAB PRIMARY KEY (CODRE)
);

-- Revenue budget lines (fichas). PREVISAO is the initial forecast. Deduction
-- lines are revenue lines too: their CODRE begins with the state's deduction
-- prefix (95..., 91..., see the per-state filters) and their postings carry
-- FICHADEDUZ.
CREATE TABLE RECDIS (
    FICHA           INTEGER NOT NULL,
    EMPRESA         INTEGER NOT NULL,
    CODRE           VARCHAR(25) NOT NULL,
    CONTA_SIOPE     VARCHAR(25),
    EXTRA           CHAR(1) DEFAULT 'N' NOT NULL,
    TIPO            VARCHAR(2),
    PREVISAO        DOUBLE PRECISION DEFAULT 0,
    VINGRUPO        VARCHAR(3),
    VINCODIGO       VARCHAR(3),
    FONINDUSO       INTEGER,
    FONGRUPO        VARCHAR(3),
    FONCODIGO       VARCHAR(4),
    FONRO           INTEGER,
    FONTE_STN       VARCHAR(10),
    CONSTRAINT PK_RECDIS PRIMARY KEY (FICHA),
    CONSTRAINT FK_RECDIS_TABEMPRESA FOREIGN KEY (EMPRESA) REFERENCES TABEMPRESA (EMPRESA),
    CONSTRAINT FK_RECDIS_RECTAB FOREIGN KEY (CODRE) REFERENCES RECTAB (CODRE)
);

-- Deductions of a revenue line: FICHA is the revenue line whose collection is
-- deducted, CODRE its code, CODRE_REF the deduction code (the CODRE of the
-- deduction line in RECDIS), VALOR the deduction's forecast (a positive amount),
-- CONTA_SIOPE the SIOPE deduction account (49...).
CREATE TABLE RECORC_DEDUCOES (
    FICHA           INTEGER NOT NULL,
    CODRE_REF       VARCHAR(25) NOT NULL,
    CODRE           VARCHAR(25) NOT NULL,
    CONTA_SIOPE     VARCHAR(25),
    VALOR           DOUBLE PRECISION DEFAULT 0,
    CONSTRAINT PK_RECORC_DEDUCOES PRIMARY KEY (FICHA, CODRE_REF),
    CONSTRAINT FK_RECORC_DEDUCOES_RECDIS FOREIGN KEY (FICHA) REFERENCES RECDIS (FICHA),
    CONSTRAINT FK_RECORC_DEDUCOES_RECTAB FOREIGN KEY (CODRE) REFERENCES RECTAB (CODRE)
);

CREATE INDEX IDX_RECORC_DEDUCOES_CODRE_REF ON RECORC_DEDUCOES (CODRE_REF);

-- Changes of a revenue line's forecast during the year (positive raises it,
-- negative lowers it).
CREATE TABLE RECALT (
    ID              INTEGER GENERATED BY DEFAULT AS IDENTITY,
    FICHA           INTEGER NOT NULL,
    DTLAN           DATE NOT NULL,
    VALOR           DOUBLE PRECISION NOT NULL,
    HISTORICO       VARCHAR(120),
    CONSTRAINT PK_RECALT PRIMARY KEY (ID),
    CONSTRAINT FK_RECALT_RECDIS FOREIGN KEY (FICHA) REFERENCES RECDIS (FICHA)
);

CREATE INDEX IDX_RECALT_DTLAN ON RECALT (DTLAN);

-- Revenue postings: VAREC collected on line FICHA at DTLAN. A deduction posting
-- is booked on the deduction line with FICHADEDUZ = the revenue line it deducts
-- from, VAREC positive. Reversals are negative amounts.
CREATE TABLE RECEIT (
    ID              INTEGER GENERATED BY DEFAULT AS IDENTITY,
    FICHA           INTEGER NOT NULL,
    FICHADEDUZ      INTEGER,
    DTLAN           DATE NOT NULL,
    VAREC           DOUBLE PRECISION NOT NULL,
    HISTORICO       VARCHAR(120),
    CONSTRAINT PK_RECEIT PRIMARY KEY (ID),
    CONSTRAINT FK_RECEIT_RECDIS FOREIGN KEY (FICHA) REFERENCES RECDIS (FICHA),
    CONSTRAINT FK_RECEIT_RECDIS_DEDUZ FOREIGN KEY (FICHADEDUZ) REFERENCES RECDIS (FICHA)
);

CREATE INDEX IDX_RECEIT_DTLAN ON RECEIT (DTLAN);

/* ------------------------------------------------------------------------ */
/* Expense.                                                                 */
/* ------------------------------------------------------------------------ */

-- SIOPE fields of the education expense sheets.
CREATE TABLE SIOPE_TIPO (
    SIOPE_ID        INTEGER NOT NULL,
    GRUPO           INTEGER NOT NULL,
    CRECHE_PREESCOLA CHAR(1),
    EXCETO_FUNDEB   CHAR(1),
    SUBFUNCAO       VARCHAR(3),
    DESCRICAO       VARCHAR(200),
    CAMPO_PLANILHA  VARCHAR(5),
    CONSTRAINT PK_SIOPE_TIPO PRIMARY KEY (SIOPE_ID),
    CONSTRAINT CK_SIOPE_TIPO_GRUPO CHECK (GRUPO BETWEEN 1 AND 10)
);

-- Expense budget lines (fichas). DOTAC is the initial appropriation.
-- CFPRO is FUNCAO.SUBFUNCAO.PROGRAMA.PROJATIV.ACAO (99.999.9999.9999.9999);
-- CODLO is PODER || ORGAO || UNIDADE. TIPO_ZELT: 'CR' creche, 'PE' pre-school,
-- 'EF' fundamental. SIOPE_ID ties the line to a SIOPE field (no foreign key).
CREATE TABLE DESDIS (
    FICHA           INTEGER NOT NULL,
    EMPRESA         INTEGER NOT NULL,
    ESFERA          VARCHAR(2),
    CODLO           VARCHAR(8),
    PODER           VARCHAR(2),
    ORGAO           VARCHAR(2),
    UNIDADE         VARCHAR(3),
    FUNCAO          VARCHAR(2),
    SUBFUNCAO       VARCHAR(3),
    PROGRAMA        VARCHAR(4),
    PROJATIV        VARCHAR(4),
    ACAO            VARCHAR(4),
    CFPRO           VARCHAR(21),
    CATEC           VARCHAR(13) NOT NULL,
    CATEGORIA       CHAR(1),
    GRUPO           CHAR(1),
    MODALIDADE      CHAR(2),
    ELEMENTO        CHAR(2),
    DESDOBRO        CHAR(2),
    FONINDUSO       INTEGER,
    FONGRUPO        VARCHAR(3),
    FONCODIGO       VARCHAR(4),
    FONRO           INTEGER,
    FONTE_STN       VARCHAR(10),
    VINGRUPO        VARCHAR(3),
    VINCODIGO       VARCHAR(3),
    DOTAC           DOUBLE PRECISION DEFAULT 0,
    EXTRA           CHAR(1) DEFAULT 'N' NOT NULL,
    TIPO            VARCHAR(2),
    TIPO_ZELT       VARCHAR(2),
    TIPO_MSC        VARCHAR(2),
    SIOPE_ID        INTEGER,
    EDCRECHE        CHAR(1),
    EDPREESCOLA     CHAR(1),
    CONSTRAINT PK_DESDIS PRIMARY KEY (FICHA),
    CONSTRAINT FK_DESDIS_TABEMPRESA FOREIGN KEY (EMPRESA) REFERENCES TABEMPRESA (EMPRESA),
    CONSTRAINT FK_DESDIS_TABCATEC FOREIGN KEY (CATEC) REFERENCES TABCATEC (CATEC)
);

-- The relationship checks look lines up by the five category parts.
CREATE INDEX IDX_DESDIS_PARTES ON DESDIS (CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, DESDOBRO);
CREATE INDEX IDX_DESDIS_FUNCAO ON DESDIS (FUNCAO, SUBFUNCAO);

-- Appropriation changes: supplementation positive, annulment negative.
CREATE TABLE DESALD (
    ID              INTEGER GENERATED BY DEFAULT AS IDENTITY,
    FICHA           INTEGER NOT NULL,
    DTLAN           DATE NOT NULL,
    VALOR           DOUBLE PRECISION NOT NULL,
    TIPO            VARCHAR(2),
    DECRETO         VARCHAR(20),
    CONSTRAINT PK_DESALD PRIMARY KEY (ID),
    CONSTRAINT FK_DESALD_DESDIS FOREIGN KEY (FICHA) REFERENCES DESDIS (FICHA)
);

CREATE INDEX IDX_DESALD_DTLAN ON DESALD (DTLAN);

-- Commitments (empenhos): VADEM committed on line FICHA at DATAE under category
-- CATEC (the line's own or one of its splits). An annulment is a row of the
-- same EMPENHO with a negative VADEM dated on the annulment. RESERVA = 'S'
-- marks a reservation commitment, counted only while CADCLI.RD_DESPESANIVEL
-- allows it.
CREATE TABLE DESPES (
    ID              INTEGER GENERATED BY DEFAULT AS IDENTITY,
    EMPENHO         INTEGER NOT NULL,
    FICHA           INTEGER NOT NULL,
    CATEC           VARCHAR(13) NOT NULL,
    CATEGORIA       CHAR(1),
    GRUPO           CHAR(1),
    MODALIDADE      CHAR(2),
    ELEMENTO        CHAR(2),
    DESDOBRO        CHAR(2),
    DATAE           DATE NOT NULL,
    VADEM           DOUBLE PRECISION NOT NULL,
    RESERVA         CHAR(1) DEFAULT 'N' NOT NULL,
    HISTORICO       VARCHAR(120),
    CONSTRAINT PK_DESPES PRIMARY KEY (ID),
    CONSTRAINT FK_DESPES_DESDIS FOREIGN KEY (FICHA) REFERENCES DESDIS (FICHA),
    CONSTRAINT FK_DESPES_TABCATEC FOREIGN KEY (CATEC) REFERENCES TABCATEC (CATEC),
    CONSTRAINT CK_DESPES_RESERVA CHECK (RESERVA IN ('S', 'N'))
);

CREATE INDEX IDX_DESPES_DATAE ON DESPES (DATAE);
CREATE INDEX IDX_DESPES_EMPENHO ON DESPES (EMPENHO);
CREATE INDEX IDX_DESPES_PARTES ON DESPES (CATEGORIA, GRUPO, MODALIDADE, ELEMENTO, DESDOBRO);

-- Liquidations of commitments; negative VALOR reverses one.
CREATE TABLE DESLIQ (
    ID              INTEGER GENERATED BY DEFAULT AS IDENTITY,
    EMPENHO         INTEGER NOT NULL,
    FICHA           INTEGER NOT NULL,
    CATEC           VARCHAR(13) NOT NULL,
    DTLAN           DATE NOT NULL,
    VALOR           DOUBLE PRECISION NOT NULL,
    CONSTRAINT PK_DESLIQ PRIMARY KEY (ID),
    CONSTRAINT FK_DESLIQ_DESDIS FOREIGN KEY (FICHA) REFERENCES DESDIS (FICHA),
    CONSTRAINT FK_DESLIQ_TABCATEC FOREIGN KEY (CATEC) REFERENCES TABCATEC (CATEC)
);

CREATE INDEX IDX_DESLIQ_DTLAN ON DESLIQ (DTLAN);
CREATE INDEX IDX_DESLIQ_EMPENHO ON DESLIQ (EMPENHO);

-- Payments of liquidated commitments; negative VALOR reverses one.
CREATE TABLE DESPAG (
    ID              INTEGER GENERATED BY DEFAULT AS IDENTITY,
    EMPENHO         INTEGER NOT NULL,
    FICHA           INTEGER NOT NULL,
    CATEC           VARCHAR(13) NOT NULL,
    DTLAN           DATE NOT NULL,
    VALOR           DOUBLE PRECISION NOT NULL,
    CONSTRAINT PK_DESPAG PRIMARY KEY (ID),
    CONSTRAINT FK_DESPAG_DESDIS FOREIGN KEY (FICHA) REFERENCES DESDIS (FICHA),
    CONSTRAINT FK_DESPAG_TABCATEC FOREIGN KEY (CATEC) REFERENCES TABCATEC (CATEC)
);

CREATE INDEX IDX_DESPAG_DTLAN ON DESPAG (DTLAN);
CREATE INDEX IDX_DESPAG_EMPENHO ON DESPAG (EMPENHO);

/* ------------------------------------------------------------------------ */
/* Signatures: office holders by term, authorizers by local code and by     */
/* value band.                                                              */
/* ------------------------------------------------------------------------ */

-- TIPO: 'M' authority, 'C' accountant, 'T' treasurer, 'F' finance officer,
-- 'D' / empty / null expense authorizer. Empty or null CODLO: whole entity.
CREATE TABLE ORDENPER (
    ID              INTEGER GENERATED BY DEFAULT AS IDENTITY,
    EMPRESA         INTEGER,
    CODLO           VARCHAR(8),
    TIPO            CHAR(1),
    TIPO_OPERACAO   VARCHAR(10),
    PERINICI        DATE,
    PERFINAL        DATE,
    AUTORIZADOR_NOME  VARCHAR(100),
    AUTORIZADOR_CARGO VARCHAR(100),
    CPF             VARCHAR(14),
    CONSTRAINT PK_ORDENPER PRIMARY KEY (ID)
);

-- DTFIM is compared with a 'dd.mm.yyyy 00:00:00' literal, hence a timestamp.
CREATE TABLE TABAUTORIZADOR (
    ID              INTEGER GENERATED BY DEFAULT AS IDENTITY,
    CODLO           VARCHAR(8),
    DTFIM           TIMESTAMP,
    NOME            VARCHAR(100),
    CARGO           VARCHAR(100),
    CPF             VARCHAR(14),
    CONSTRAINT PK_TABAUTORIZADOR PRIMARY KEY (ID)
);

CREATE TABLE TABAUTORIZVALOR (
    ID              INTEGER GENERATED BY DEFAULT AS IDENTITY,
    VALORINI        DOUBLE PRECISION,
    VALORFIM        DOUBLE PRECISION,
    NOME            VARCHAR(100),
    CARGO           VARCHAR(100),
    CPF             VARCHAR(14),
    CONSTRAINT PK_TABAUTORIZVALOR PRIMARY KEY (ID)
);

/* ------------------------------------------------------------------------ */
/* Stores and records.                                                      */
/* ------------------------------------------------------------------------ */

-- Files kept in the database by upper-cased name (the signature table).
CREATE TABLE XMLFORFILES (
    NOMEARQUIVO     VARCHAR(100) NOT NULL,
    ARQUIVO         BLOB SUB_TYPE BINARY,
    CONSTRAINT PK_XMLFORFILES PRIMARY KEY (NOMEARQUIVO)
);

-- Stored report layouts. Rows are posted with CODIGO 0; the trigger below
-- numbers them.
CREATE TABLE RB_RELATORIOS (
    PASTA           INTEGER NOT NULL,
    CODIGO          INTEGER NOT NULL,
    NOME            VARCHAR(60) NOT NULL,
    TAMANHO         INTEGER,
    TIPO            INTEGER NOT NULL,
    MODIFICADO      TIMESTAMP NOT NULL,
    EXCLUIDO        TIMESTAMP,
    LAYOUT          BLOB SUB_TYPE BINARY,
    FORMULARIO      VARCHAR(100),
    COMPONENTE      VARCHAR(100),
    PADRAO          CHAR(1),
    CHAVE_VELKARIS  INTEGER,
    CONSTRAINT PK_RB_RELATORIOS PRIMARY KEY (PASTA, CODIGO)
);

CREATE INDEX IDX_RB_RELATORIOS_FORM ON RB_RELATORIOS (FORMULARIO, COMPONENTE);
CREATE SEQUENCE SEQ_RB_RELATORIOS;

-- Documents printed by the product's modules; this module only reads it.
CREATE TABLE LOGIMPRESSAO (
    ID              INTEGER GENERATED BY DEFAULT AS IDENTITY,
    SISTEMA         VARCHAR(10),
    ORIGEM          VARCHAR(100),
    USUARIO         VARCHAR(60),
    DESCRICAO       VARCHAR(250),
    PROTOCOLO       VARCHAR(50),
    DATA            DATE,
    IDCERT          VARCHAR(100),
    CONSTRAINT PK_LOGIMPRESSAO PRIMARY KEY (ID)
);

CREATE INDEX IDX_LOGIMPRESSAO_ORIGEM ON LOGIMPRESSAO (SISTEMA, ORIGEM);

-- Number of the last structure script applied (printed in report footers).
CREATE TABLE VERSAO (
    NROSCRIPT       INTEGER NOT NULL,
    CONSTRAINT PK_VERSAO PRIMARY KEY (NROSCRIPT)
);

-- Budget parameters of the year.
CREATE TABLE PARAMORC (
    ID                  INTEGER DEFAULT 1 NOT NULL,
    MASCARA_RECEITA     VARCHAR(30),
    MASCARA_DESPESA     VARCHAR(30),
    PERC_SUPLEMENTACAO  DOUBLE PRECISION,
    LEI_ORCAMENTO       VARCHAR(30),
    DATA_LEI            DATE,
    CONSTRAINT PK_PARAMORC PRIMARY KEY (ID)
);

-- The audit court's chart of accounts.
CREATE TABLE CONPLA_TCE (
    CONTA           VARCHAR(30) NOT NULL,
    NOME            VARCHAR(200),
    NIVEL           INTEGER,
    TIPO            CHAR(1),
    CONSTRAINT PK_CONPLA_TCE PRIMARY KEY (CONTA)
);

COMMIT;

/* ------------------------------------------------------------------------ */
/* Triggers.                                                                */
/* ------------------------------------------------------------------------ */

SET TERM ^ ;

CREATE TRIGGER RB_RELATORIOS_BI FOR RB_RELATORIOS
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.CODIGO IS NULL OR NEW.CODIGO = 0) THEN
    NEW.CODIGO = NEXT VALUE FOR SEQ_RB_RELATORIOS;
END^

-- The category parts are searched by the relationship checks; writers that only
-- give CATEC (9.9.99.99.99) get them filled here.
CREATE TRIGGER TABCATEC_BIU FOR TABCATEC
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (NEW.CATEGORIA IS NULL) THEN NEW.CATEGORIA = SUBSTRING(NEW.CATEC FROM 1 FOR 1);
  IF (NEW.GRUPO IS NULL) THEN NEW.GRUPO = SUBSTRING(NEW.CATEC FROM 3 FOR 1);
  IF (NEW.MODALIDADE IS NULL) THEN NEW.MODALIDADE = SUBSTRING(NEW.CATEC FROM 5 FOR 2);
  IF (NEW.ELEMENTO IS NULL) THEN NEW.ELEMENTO = SUBSTRING(NEW.CATEC FROM 8 FOR 2);
  IF (NEW.DESDOBRO IS NULL) THEN NEW.DESDOBRO = SUBSTRING(NEW.CATEC FROM 11 FOR 2);
END^

CREATE TRIGGER DESDIS_BIU FOR DESDIS
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (NEW.CATEGORIA IS NULL) THEN NEW.CATEGORIA = SUBSTRING(NEW.CATEC FROM 1 FOR 1);
  IF (NEW.GRUPO IS NULL) THEN NEW.GRUPO = SUBSTRING(NEW.CATEC FROM 3 FOR 1);
  IF (NEW.MODALIDADE IS NULL) THEN NEW.MODALIDADE = SUBSTRING(NEW.CATEC FROM 5 FOR 2);
  IF (NEW.ELEMENTO IS NULL) THEN NEW.ELEMENTO = SUBSTRING(NEW.CATEC FROM 8 FOR 2);
  IF (NEW.DESDOBRO IS NULL) THEN NEW.DESDOBRO = SUBSTRING(NEW.CATEC FROM 11 FOR 2);
END^

CREATE TRIGGER DESPES_BIU FOR DESPES
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (NEW.CATEGORIA IS NULL) THEN NEW.CATEGORIA = SUBSTRING(NEW.CATEC FROM 1 FOR 1);
  IF (NEW.GRUPO IS NULL) THEN NEW.GRUPO = SUBSTRING(NEW.CATEC FROM 3 FOR 1);
  IF (NEW.MODALIDADE IS NULL) THEN NEW.MODALIDADE = SUBSTRING(NEW.CATEC FROM 5 FOR 2);
  IF (NEW.ELEMENTO IS NULL) THEN NEW.ELEMENTO = SUBSTRING(NEW.CATEC FROM 8 FOR 2);
  IF (NEW.DESDOBRO IS NULL) THEN NEW.DESDOBRO = SUBSTRING(NEW.CATEC FROM 11 FOR 2);
END^

SET TERM ; ^

INSERT INTO VERSAO (NROSCRIPT) VALUES (1);

COMMIT;
