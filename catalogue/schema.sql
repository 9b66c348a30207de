-- The eight catalogue tables. Declared types carry the value kinds the program reads:
-- TEXT COLLATE NOCASE text (compared and sorted without regard to case), INTEGER 32-bit and
-- SMALLINT 16-bit whole numbers, DOUBLE numbers, CURRENCY money, BOOLEAN yes/no (0 false, any
-- other value true; files converted from the old format hold -1).

CREATE TABLE ObPartsCat (
    ItemBase TEXT COLLATE NOCASE,
    ProdType INTEGER,
    Cat BOOLEAN,
    Sort INTEGER
);

CREATE TABLE ObParts (
    Item TEXT COLLATE NOCASE,
    ItemBase TEXT COLLATE NOCASE,
    Description TEXT COLLATE NOCASE,
    P_Sell CURRENCY,
    Sq BOOLEAN,
    BoxStock INTEGER,
    ProdGrp INTEGER
);

CREATE TABLE CatIn (
    Item TEXT COLLATE NOCASE,
    FunGrp INTEGER,
    Title TEXT COLLATE NOCASE
);

CREATE TABLE CatFun (
    Item TEXT COLLATE NOCASE,
    FunGrp INTEGER,
    Title TEXT COLLATE NOCASE
);

CREATE TABLE CatOut (
    Item TEXT COLLATE NOCASE,
    FunGrp INTEGER,
    Title TEXT COLLATE NOCASE
);

CREATE TABLE CatProdSearchTilles (
    FunGrp INTEGER,
    Title TEXT COLLATE NOCASE,
    Typ TEXT COLLATE NOCASE
);

CREATE TABLE ObPartsExtention (
    Item TEXT COLLATE NOCASE,
    SWRec INTEGER,
    Menu SMALLINT,
    Switch SMALLINT,
    SwitchDigits SMALLINT,
    SWValue DOUBLE,
    SWCode TEXT COLLATE NOCASE,
    Grp TEXT COLLATE NOCASE,
    Ns SMALLINT,
    Nv DOUBLE,
    Nw SMALLINT
);

CREATE TABLE obPartsOptions (
    SWCode TEXT COLLATE NOCASE,
    Typ TEXT COLLATE NOCASE,
    SWHeading TEXT COLLATE NOCASE,
    SWDesc TEXT COLLATE NOCASE,
    AddPrice CURRENCY,
    Hed1 TEXT COLLATE NOCASE,
    Hed2 TEXT COLLATE NOCASE,
    Hed3 TEXT COLLATE NOCASE,
    Cal1 TEXT COLLATE NOCASE,
    Cal2 TEXT COLLATE NOCASE,
    Cal3 TEXT COLLATE NOCASE,
    Helper TEXT COLLATE NOCASE
);

CREATE INDEX ObParts_Item ON ObParts (Item);
CREATE INDEX ObParts_ItemBase ON ObParts (ItemBase);
CREATE INDEX ObPartsCat_ItemBase ON ObPartsCat (ItemBase);
-- A part's classifications, and the product list's step from one classification of a part to
-- its other two (Item and group at once).
CREATE INDEX CatIn_Item ON CatIn (Item, FunGrp);
CREATE INDEX CatFun_Item ON CatFun (Item, FunGrp);
CREATE INDEX CatOut_Item ON CatOut (Item, FunGrp);
-- The guide finds each group of a classification and its titles (compared exactly) through
-- these, a few index steps per group however many parts the catalogue holds.
CREATE INDEX CatIn_FunGrp ON CatIn (FunGrp, Title COLLATE BINARY);
CREATE INDEX CatFun_FunGrp ON CatFun (FunGrp, Title COLLATE BINARY);
CREATE INDEX CatOut_FunGrp ON CatOut (FunGrp, Title COLLATE BINARY);
-- The product list reads the part numbers of each chosen group in order through these, and
-- merges the three groups' numbers.
CREATE INDEX CatIn_FunGrpItem ON CatIn (FunGrp, Item);
CREATE INDEX CatFun_FunGrpItem ON CatFun (FunGrp, Item);
CREATE INDEX CatOut_FunGrpItem ON CatOut (FunGrp, Item);
CREATE INDEX CatProdSearchTilles_FunGrp ON CatProdSearchTilles (FunGrp);
CREATE INDEX ObPartsExtention_Item ON ObPartsExtention (Item);
CREATE INDEX obPartsOptions_SWCode ON obPartsOptions (SWCode);
