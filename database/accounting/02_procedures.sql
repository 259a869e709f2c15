-- Selectable procedures read by the SIOPE generation and the comparative
-- reports. Both take the first and the last day of a period and compute their
-- figures from the postings in one grouped pass per posting table, so that a
-- call costs one range scan of each table's date index whatever the number of
-- budget lines.
--
-- Periods: a "...MES" column covers DATAINI..DATAFIM; an "...ATUAL" column
-- covers 1 January of DATAFIM's year..DATAFIM; ANTERIOR covers 1 January..the
-- day before DATAINI.

SET NAMES UTF8;
SET SQL DIALECT 3;

SET TERM ^ ;

/* ------------------------------------------------------------------------ */
/* RECEITA_NIVEL: one row per revenue line (RECDIS), every line included.    */
/*                                                                          */
/* ORCADA_INICIAL  RECDIS.PREVISAO                                           */
/* ORCADA_ATUAL    ORCADA_INICIAL + RECALT changes dated 1 Jan..DATAFIM      */
/* ANTERIOR, MES, ATUAL  sums of RECEIT.VAREC posted on the line             */
/* DIF_MAIS        ATUAL - ORCADA_ATUAL when positive, else 0                */
/* DIF_MENOS       ORCADA_ATUAL - ATUAL when positive, else 0                */
/* N1..N11, NOME1..NOME11  the RECTAB codes that begin the line's code,      */
/*                 shortest first, then the line's own code; the levels      */
/*                 below the line's own repeat it.                           */
/*                                                                          */
/* A deduction reduces revenue, so a deduction line counts negative: its     */
/* postings (those with FICHADEDUZ) with the sign turned, and its forecast   */
/* the RECORC_DEDUCOES amounts of its code (same entity) with the sign       */
/* turned. Sums over revenue and deduction lines are then net revenue.       */
/* The line's entity, links and sources are not returned: callers take them  */
/* from RECDIS (SELECT A.*, RECDIS.EMPRESA, ... must not repeat a name).     */
/* ------------------------------------------------------------------------ */

CREATE OR ALTER PROCEDURE RECEITA_NIVEL (
    DATAINI DATE,
    DATAFIM DATE)
RETURNS (
    FICHA INTEGER,
    N1 VARCHAR(25), N2 VARCHAR(25), N3 VARCHAR(25), N4 VARCHAR(25),
    N5 VARCHAR(25), N6 VARCHAR(25), N7 VARCHAR(25), N8 VARCHAR(25),
    N9 VARCHAR(25), N10 VARCHAR(25), N11 VARCHAR(25),
    NOME1 VARCHAR(60), NOME2 VARCHAR(60), NOME3 VARCHAR(60), NOME4 VARCHAR(60),
    NOME5 VARCHAR(60), NOME6 VARCHAR(60), NOME7 VARCHAR(60), NOME8 VARCHAR(60),
    NOME9 VARCHAR(60), NOME10 VARCHAR(60), NOME11 VARCHAR(60),
    ORCADA_INICIAL DOUBLE PRECISION,
    ORCADA_ATUAL DOUBLE PRECISION,
    ANTERIOR DOUBLE PRECISION,
    MES DOUBLE PRECISION,
    ATUAL DOUBLE PRECISION,
    DIF_MAIS DOUBLE PRECISION,
    DIF_MENOS DOUBLE PRECISION)
AS
DECLARE VARIABLE INICIO_ANO DATE;
DECLARE VARIABLE DESDE DATE;
DECLARE VARIABLE ALTERACOES DOUBLE PRECISION;
DECLARE VARIABLE CODRE VARCHAR(25);
DECLARE VARIABLE NOME_LINHA VARCHAR(60);
DECLARE VARIABLE PREFIXO VARCHAR(25);
DECLARE VARIABLE NOME_PREFIXO VARCHAR(60);
DECLARE VARIABLE NIVEL SMALLINT;
DECLARE VARIABLE I SMALLINT;
DECLARE VARIABLE TAM SMALLINT;
BEGIN
  INICIO_ANO = DATEADD(-EXTRACT(YEARDAY FROM DATAFIM) DAY TO DATAFIM);
  -- A period may start before 1 January: MES then still covers all of it.
  DESDE = MINVALUE(DATAINI, INICIO_ANO);

  FOR SELECT X.FICHA, MAX(X.CODRE),
             SUM(X.PREVISAO), SUM(X.ALTERACAO),
             SUM(X.ANTERIOR), SUM(X.MES), SUM(X.ATUAL)
      FROM (
        SELECT R.FICHA, R.CODRE,
               COALESCE(R.PREVISAO, 0) AS PREVISAO,
               CAST(0 AS DOUBLE PRECISION) AS ALTERACAO,
               CAST(0 AS DOUBLE PRECISION) AS ANTERIOR,
               CAST(0 AS DOUBLE PRECISION) AS MES,
               CAST(0 AS DOUBLE PRECISION) AS ATUAL
        FROM RECDIS R
        UNION ALL
        SELECT A.FICHA + 0, CAST(NULL AS VARCHAR(25)), 0, SUM(A.VALOR), 0, 0, 0
        FROM RECALT A
        WHERE A.DTLAN BETWEEN :INICIO_ANO AND :DATAFIM
        GROUP BY 1
        UNION ALL
        SELECT L.FICHA, CAST(NULL AS VARCHAR(25)), -SUM(D.VALOR), 0, 0, 0, 0
        FROM RECORC_DEDUCOES D
        INNER JOIN RECDIS F ON F.FICHA = D.FICHA
        INNER JOIN RECDIS L ON L.CODRE = D.CODRE_REF AND L.EMPRESA = F.EMPRESA
        GROUP BY 1
        UNION ALL
        -- FICHA + 0: group by sorting the date range, not by walking the FICHA
        -- index, which would read a data page per posting.
        SELECT P.FICHA + 0, CAST(NULL AS VARCHAR(25)), 0, 0,
               SUM(IIF(P.DTLAN >= :INICIO_ANO AND P.DTLAN < :DATAINI, IIF(P.FICHADEDUZ IS NULL, P.VAREC, -P.VAREC), 0)),
               SUM(IIF(P.DTLAN >= :DATAINI, IIF(P.FICHADEDUZ IS NULL, P.VAREC, -P.VAREC), 0)),
               SUM(IIF(P.DTLAN >= :INICIO_ANO, IIF(P.FICHADEDUZ IS NULL, P.VAREC, -P.VAREC), 0))
        FROM RECEIT P
        WHERE P.DTLAN BETWEEN :DESDE AND :DATAFIM
        GROUP BY 1
      ) X
      GROUP BY X.FICHA
      INTO :FICHA, :CODRE, :ORCADA_INICIAL, :ALTERACOES, :ANTERIOR, :MES, :ATUAL
  DO
  BEGIN
    ORCADA_ATUAL = ORCADA_INICIAL + ALTERACOES;
    DIF_MAIS = MAXVALUE(ATUAL - ORCADA_ATUAL, 0);
    DIF_MENOS = MAXVALUE(ORCADA_ATUAL - ATUAL, 0);

    N1 = NULL; N2 = NULL; N3 = NULL; N4 = NULL; N5 = NULL; N6 = NULL;
    N7 = NULL; N8 = NULL; N9 = NULL; N10 = NULL; N11 = NULL;
    NOME1 = NULL; NOME2 = NULL; NOME3 = NULL; NOME4 = NULL; NOME5 = NULL; NOME6 = NULL;
    NOME7 = NULL; NOME8 = NULL; NOME9 = NULL; NOME10 = NULL; NOME11 = NULL;

    -- Ancestors: every leading part of the code (not ending at a dot) that is a
    -- RECTAB code; at most ten, so that the line's own code still fits.
    NIVEL = 0;
    TAM = CHAR_LENGTH(CODRE);
    I = 1;
    WHILE (I < TAM AND NIVEL < 10) DO
    BEGIN
      PREFIXO = SUBSTRING(CODRE FROM 1 FOR I);
      IF (SUBSTRING(CODRE FROM I FOR 1) <> '.') THEN
      BEGIN
        NOME_PREFIXO = NULL;
        SELECT T.NOMRE FROM RECTAB T WHERE T.CODRE = :PREFIXO INTO :NOME_PREFIXO;
        IF (ROW_COUNT > 0) THEN
        BEGIN
          NIVEL = NIVEL + 1;
          IF (NIVEL = 1) THEN BEGIN N1 = PREFIXO; NOME1 = NOME_PREFIXO; END
          ELSE IF (NIVEL = 2) THEN BEGIN N2 = PREFIXO; NOME2 = NOME_PREFIXO; END
          ELSE IF (NIVEL = 3) THEN BEGIN N3 = PREFIXO; NOME3 = NOME_PREFIXO; END
          ELSE IF (NIVEL = 4) THEN BEGIN N4 = PREFIXO; NOME4 = NOME_PREFIXO; END
          ELSE IF (NIVEL = 5) THEN BEGIN N5 = PREFIXO; NOME5 = NOME_PREFIXO; END
          ELSE IF (NIVEL = 6) THEN BEGIN N6 = PREFIXO; NOME6 = NOME_PREFIXO; END
          ELSE IF (NIVEL = 7) THEN BEGIN N7 = PREFIXO; NOME7 = NOME_PREFIXO; END
          ELSE IF (NIVEL = 8) THEN BEGIN N8 = PREFIXO; NOME8 = NOME_PREFIXO; END
          ELSE IF (NIVEL = 9) THEN BEGIN N9 = PREFIXO; NOME9 = NOME_PREFIXO; END
          ELSE BEGIN N10 = PREFIXO; NOME10 = NOME_PREFIXO; END
        END
      END
      I = I + 1;
    END

    NOME_LINHA = NULL;
    SELECT T.NOMRE FROM RECTAB T WHERE T.CODRE = :CODRE INTO :NOME_LINHA;
    IF (N1 IS NULL) THEN BEGIN N1 = CODRE; NOME1 = NOME_LINHA; END
    IF (N2 IS NULL) THEN BEGIN N2 = CODRE; NOME2 = NOME_LINHA; END
    IF (N3 IS NULL) THEN BEGIN N3 = CODRE; NOME3 = NOME_LINHA; END
    IF (N4 IS NULL) THEN BEGIN N4 = CODRE; NOME4 = NOME_LINHA; END
    IF (N5 IS NULL) THEN BEGIN N5 = CODRE; NOME5 = NOME_LINHA; END
    IF (N6 IS NULL) THEN BEGIN N6 = CODRE; NOME6 = NOME_LINHA; END
    IF (N7 IS NULL) THEN BEGIN N7 = CODRE; NOME7 = NOME_LINHA; END
    IF (N8 IS NULL) THEN BEGIN N8 = CODRE; NOME8 = NOME_LINHA; END
    IF (N9 IS NULL) THEN BEGIN N9 = CODRE; NOME9 = NOME_LINHA; END
    IF (N10 IS NULL) THEN BEGIN N10 = CODRE; NOME10 = NOME_LINHA; END
    N11 = CODRE; NOME11 = NOME_LINHA;
    SUSPEND;
  END
END^

/* ------------------------------------------------------------------------ */
/* DESPESA_NIVEL: one row per expense line (DESDIS) and category.            */
/*                                                                          */
/* Every line has a row under its own CATEC, carrying DOTAC (DESDIS.DOTAC)   */
/* and ALTDO (DESALD changes dated 1 Jan..DATAFIM). Commitments, liquidations */
/* and payments posted under another category of the line (a split) add a   */
/* row for that category. EMP*, LIQ*, PAGO* sum DESPES.VADEM, DESLIQ.VALOR   */
/* and DESPAG.VALOR over the period (MES) and the year to date (ATUAL).      */
/* Reservation commitments (DESPES.RESERVA = 'S') count unless               */
/* CADCLI.RD_DESPESANIVEL is 'F' (or 'N').                                    */
/* The category parts and CATEC_STN come from TABCATEC (the parts fall back  */
/* to CATEC split at its dots); VINGRUPO and VINCODIGO from the line.        */
/* ------------------------------------------------------------------------ */

CREATE OR ALTER PROCEDURE DESPESA_NIVEL (
    DATAINI DATE,
    DATAFIM DATE)
RETURNS (
    FICHA INTEGER,
    CATEC VARCHAR(13),
    CATEC_STN VARCHAR(13),
    CATEGORIA CHAR(1),
    GRUPO CHAR(1),
    MODALIDADE CHAR(2),
    ELEMENTO CHAR(2),
    DESDOBRO CHAR(2),
    VINGRUPO VARCHAR(3),
    VINCODIGO VARCHAR(3),
    DOTAC DOUBLE PRECISION,
    ALTDO DOUBLE PRECISION,
    EMPMES DOUBLE PRECISION,
    EMPATUAL DOUBLE PRECISION,
    LIQMES DOUBLE PRECISION,
    LIQATUAL DOUBLE PRECISION,
    PAGOMES DOUBLE PRECISION,
    PAGOATUAL DOUBLE PRECISION)
AS
DECLARE VARIABLE INICIO_ANO DATE;
DECLARE VARIABLE DESDE DATE;
DECLARE VARIABLE RD CHAR(1);
DECLARE VARIABLE COM_RESERVA SMALLINT;
BEGIN
  INICIO_ANO = DATEADD(-EXTRACT(YEARDAY FROM DATAFIM) DAY TO DATAFIM);
  DESDE = MINVALUE(DATAINI, INICIO_ANO);

  RD = NULL;
  SELECT FIRST 1 UPPER(TRIM(C.RD_DESPESANIVEL)) FROM CADCLI C INTO :RD;
  COM_RESERVA = IIF(RD IN ('F', 'N'), 0, 1);

  -- The grouped set drives the joins (LEFT JOIN keeps it the outer stream):
  -- the lines and categories are looked up once per result row.
  FOR SELECT G.FICHA, G.CATEC,
             COALESCE(T.CATEC_STN, G.CATEC),
             COALESCE(T.CATEGORIA, SUBSTRING(G.CATEC FROM 1 FOR 1)),
             COALESCE(T.GRUPO, SUBSTRING(G.CATEC FROM 3 FOR 1)),
             COALESCE(T.MODALIDADE, SUBSTRING(G.CATEC FROM 5 FOR 2)),
             COALESCE(T.ELEMENTO, SUBSTRING(G.CATEC FROM 8 FOR 2)),
             COALESCE(T.DESDOBRO, SUBSTRING(G.CATEC FROM 11 FOR 2)),
             D.VINGRUPO, D.VINCODIGO,
             G.DOTAC, G.ALTDO, G.EMPMES, G.EMPATUAL,
             G.LIQMES, G.LIQATUAL, G.PAGOMES, G.PAGOATUAL
      FROM (
        SELECT X.FICHA, X.CATEC,
               SUM(X.DOTAC) AS DOTAC, SUM(X.ALTDO) AS ALTDO,
               SUM(X.EMPMES) AS EMPMES, SUM(X.EMPATUAL) AS EMPATUAL,
               SUM(X.LIQMES) AS LIQMES, SUM(X.LIQATUAL) AS LIQATUAL,
               SUM(X.PAGOMES) AS PAGOMES, SUM(X.PAGOATUAL) AS PAGOATUAL
        FROM (
          SELECT L.FICHA, L.CATEC,
                 COALESCE(L.DOTAC, 0) AS DOTAC,
                 CAST(0 AS DOUBLE PRECISION) AS ALTDO,
                 CAST(0 AS DOUBLE PRECISION) AS EMPMES,
                 CAST(0 AS DOUBLE PRECISION) AS EMPATUAL,
                 CAST(0 AS DOUBLE PRECISION) AS LIQMES,
                 CAST(0 AS DOUBLE PRECISION) AS LIQATUAL,
                 CAST(0 AS DOUBLE PRECISION) AS PAGOMES,
                 CAST(0 AS DOUBLE PRECISION) AS PAGOATUAL
          FROM DESDIS L
          UNION ALL
          SELECT A.FICHA, L.CATEC, 0, SUM(A.VALOR), 0, 0, 0, 0, 0, 0
          FROM DESALD A
          INNER JOIN DESDIS L ON L.FICHA = A.FICHA
          WHERE A.DTLAN BETWEEN :INICIO_ANO AND :DATAFIM
          GROUP BY A.FICHA, L.CATEC
          UNION ALL
          SELECT E.FICHA, E.CATEC, 0, 0,
                 SUM(IIF(E.DATAE >= :DATAINI, E.VADEM, 0)),
                 SUM(IIF(E.DATAE >= :INICIO_ANO, E.VADEM, 0)),
                 0, 0, 0, 0
          FROM DESPES E
          WHERE E.DATAE BETWEEN :DESDE AND :DATAFIM
            AND (:COM_RESERVA = 1 OR E.RESERVA <> 'S')
          GROUP BY E.FICHA, E.CATEC
          UNION ALL
          SELECT Q.FICHA, Q.CATEC, 0, 0, 0, 0,
                 SUM(IIF(Q.DTLAN >= :DATAINI, Q.VALOR, 0)),
                 SUM(IIF(Q.DTLAN >= :INICIO_ANO, Q.VALOR, 0)),
                 0, 0
          FROM DESLIQ Q
          WHERE Q.DTLAN BETWEEN :DESDE AND :DATAFIM
          GROUP BY Q.FICHA, Q.CATEC
          UNION ALL
          SELECT P.FICHA, P.CATEC, 0, 0, 0, 0, 0, 0,
                 SUM(IIF(P.DTLAN >= :DATAINI, P.VALOR, 0)),
                 SUM(IIF(P.DTLAN >= :INICIO_ANO, P.VALOR, 0))
          FROM DESPAG P
          WHERE P.DTLAN BETWEEN :DESDE AND :DATAFIM
          GROUP BY P.FICHA, P.CATEC
        ) X
        GROUP BY X.FICHA, X.CATEC
      ) G
      LEFT JOIN DESDIS D ON D.FICHA = G.FICHA
      LEFT JOIN TABCATEC T ON T.CATEC = G.CATEC
      INTO :FICHA, :CATEC, :CATEC_STN,
           :CATEGORIA, :GRUPO, :MODALIDADE, :ELEMENTO, :DESDOBRO,
           :VINGRUPO, :VINCODIGO,
           :DOTAC, :ALTDO, :EMPMES, :EMPATUAL,
           :LIQMES, :LIQATUAL, :PAGOMES, :PAGOATUAL
  DO
    SUSPEND;
END^

SET TERM ; ^

COMMIT;
